#!/usr/bin/env bash
# Runs a command on a private virtual X display with the xcb platform. The
# offscreen platform has no OpenGL context here and falls back to software
# rendering, which draws no shader effects; Xvfb with Mesa's software OpenGL
# renders Qt Quick as a real window would.
#   kivo_xvfb_run.sh command [args...]
set -uo pipefail

if ! command -v Xvfb >/dev/null 2>&1; then
    echo "kivo_xvfb_run: Xvfb not found (package xvfb, see scripts/packages.txt)" >&2
    exit 1
fi

display_file=$(mktemp)
# -displayfd lets the server pick a free display itself, so parallel tests
# never race for a number.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$display_file" 2>/dev/null &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -f "$display_file"' EXIT

for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "kivo_xvfb_run: Xvfb did not start" >&2
        exit 1
    fi
    sleep 0.1
done
if [ ! -s "$display_file" ]; then
    echo "kivo_xvfb_run: Xvfb gave no display within 10 s" >&2
    exit 1
fi

export DISPLAY=":$(head -n1 "$display_file")"
export QT_QPA_PLATFORM=xcb
# Xvfb has no vsync: the threaded render loop would step animation time by a
# whole frame for every unthrottled frame, and QML timers would run fast.
export QSG_RENDER_LOOP=basic
"$@"
