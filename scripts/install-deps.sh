#!/usr/bin/env bash
# Installs every Debian package that building, testing, benchmarking and fuzzing need.
# Idempotent and non-interactive; run as root (or through sudo).
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache git patch
    juce-modules-source librlottie-dev libexpat1-dev libicu-dev
    libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev
    libxext-dev libxcomposite-dev libasound2-dev libjack-jackd2-dev libgl-dev libcurl4-openssl-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-dev
    xvfb xauth
    # the editor's window tests: a virtual X server with Mesa's software OpenGL, pointer events
    # from outside the process, window captures
    libgl1-mesa-dri libglx-mesa0 xdotool imagemagick x11-apps
    # resources/generate.sh (make resources)
    python3 python3-pil librsvg2-bin fonts-cabin fonts-manrope
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
