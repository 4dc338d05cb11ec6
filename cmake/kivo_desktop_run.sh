#!/usr/bin/env bash
# Runs a command on a private virtual desktop: an X display of the given size
# managed by openbox, so windows get title bars, placement and size limits as
# on a user's screen, and clicks go through the window manager.
#   kivo_desktop_run.sh WIDTHxHEIGHT command [args...]
set -uo pipefail

if [ $# -lt 2 ] || ! [[ $1 =~ ^[0-9]+x[0-9]+$ ]]; then
    echo "usage: kivo_desktop_run.sh WIDTHxHEIGHT command [args...]" >&2
    exit 2
fi
screen=$1
shift

for tool in Xvfb openbox xprop xwininfo xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "kivo_desktop_run: $tool not found (see scripts/packages.txt)" >&2
        exit 1
    fi
done

work=$(mktemp -d)
xvfb_pid=
wm_pid=
stop() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap stop EXIT

# Waits up to $1 tenths of a second for the command that follows to succeed
# while the process $2 lives.
wait_for() {
    local tenths=$1 pid=$2
    shift 2
    for _ in $(seq "$tenths"); do
        "$@" && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# -displayfd lets the server pick a free display itself, so parallel tests
# never race for a number.
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
if ! wait_for 300 "$xvfb_pid" test -s "$work/display"; then
    echo "kivo_desktop_run: Xvfb gave no display within 30 s" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"

# Its own settings folder, so no user's openbox configuration applies; the
# system's default configuration when there is one.
config=()
[ -f /etc/xdg/openbox/rc.xml ] && config=(--config-file /etc/xdg/openbox/rc.xml)
XDG_CONFIG_HOME="$work/config" openbox "${config[@]}" >"$work/openbox.log" 2>&1 &
wm_pid=$!

# The window manager owns the screen once the root window names its check
# window and that window names the manager.
wm_ready() {
    local check
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -o '0x[0-9a-f]*$') || return 1
    xprop -id "$check" _NET_WM_NAME 2>/dev/null | grep -q '"Openbox"'
}
if ! wait_for 300 "$wm_pid" wm_ready; then
    echo "kivo_desktop_run: openbox did not take the screen within 30 s" >&2
    cat "$work/openbox.log" >&2
    exit 1
fi

export QT_QPA_PLATFORM=xcb
# Xvfb has no vsync: the threaded render loop would step animation time by a
# whole frame for every unthrottled frame, and QML timers would run fast.
export QSG_RENDER_LOOP=basic
# No desktop's theme: the dialogs are the application's own QML ones.
unset QT_QPA_PLATFORMTHEME
"$@"
