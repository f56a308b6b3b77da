#!/usr/bin/env bash
# Regenerates every embedded resource: the two fonts (copied from Debian's font packages, with
# their licences), the Lottie knob animations and the pictures. The outputs are committed, so a
# normal build needs none of the tools used here. Run from anywhere: `make resources`.
#
# Needs: python3 with PIL (python3-pil), rsvg-convert (librsvg2-bin), fonts-cabin, fonts-manrope
# (all in scripts/install-deps.sh).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
python="${PYTHON:-/usr/bin/python3}"
[ -x "$python" ] || python="python3"

# Fonts: the resource names stay those the code uses; the files are unmodified copies.
galano_source=/usr/share/fonts/opentype/cabin/Cabin-Regular.otf          # CFF outlines
penumbra_source=/usr/share/fonts/truetype/manrope/Manrope-Regular.ttf     # TrueType outlines
for f in "$galano_source" "$penumbra_source"; do
    if [ ! -f "$f" ]; then
        echo "missing $f: run scripts/install-deps.sh" >&2
        exit 1
    fi
done
mkdir -p "$here/fonts"
install -m 644 "$galano_source" "$here/fonts/GalanoGrotesqueRegular.otf"
install -m 644 "$penumbra_source" "$here/fonts/PenumbraSansStdRegular.ttf"
install -m 644 /usr/share/doc/fonts-cabin/copyright "$here/fonts/LICENSE-Cabin.txt"
install -m 644 /usr/share/doc/fonts-manrope/copyright "$here/fonts/LICENSE-Manrope.txt"

# Knob animations.
"$python" "$here/generator/make_knobs.py" "$here/lottie"

# Pictures: text is set in the embedded fonts only, whatever else the machine has installed.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat > "$work/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>$here/fonts</dir>
  <cachedir>$work/cache</cachedir>
</fontconfig>
EOF
FONTCONFIG_FILE="$work/fonts.conf" "$python" "$here/generator/make_pictures.py" "$here/images"

rm -f "$here/placeholder.txt"
echo "resources written to $here"
