#!/usr/bin/env bash
# with-display.sh [--private] [--no-glx] COMMAND [ARGS...]
#
# Runs a command that opens windows: on the current X display when there is one (unless --private
# is given), else on a private virtual display (Xvfb); --no-glx starts that one without OpenGL
# (and implies --private). A bare Xvfb has no window manager, so the window-manager atoms
# that JUCE only looks up (never creates) do not exist there yet and JUCE's first window fails
# with BadAtom; they are created first (and the server is told not to reset, which would clear
# them again when that first client leaves).
set -euo pipefail

private=0
server_args="-screen 0 1280x1024x24 -noreset"
while true; do
    case "${1:-}" in
        --private) private=1; shift ;;
        --no-glx) private=1; server_args="$server_args -extension GLX"; shift ;;
        *) break ;;
    esac
done

if [ -n "${DISPLAY:-}" ] && [ "$private" = 0 ] && [ -z "${WITH_DISPLAY_INNER:-}" ]; then
    exec "$@"
fi

if [ -z "${WITH_DISPLAY_INNER:-}" ]; then
    export WITH_DISPLAY_INNER=1
    exec xvfb-run -a -s "$server_args" "$0" "$@"
fi

python3 - <<'PY'
import ctypes, ctypes.util
x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
if display:
    for name in (b"WM_PROTOCOLS", b"WM_TAKE_FOCUS", b"WM_DELETE_WINDOW", b"_NET_WM_PING", b"WM_STATE",
                 b"WM_CHANGE_STATE", b"_NET_WM_WINDOW_TYPE", b"_NET_WM_STATE", b"_NET_WM_STATE_HIDDEN"):
        x11.XInternAtom(display, name, 0)
    x11.XCloseDisplay(display)
PY
exec "$@"
