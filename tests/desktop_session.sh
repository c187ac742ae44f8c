#!/usr/bin/env bash
# Runs a command on a desktop of its own: a fresh Xvfb display (through
# xvfb-run) with the openbox window manager managing it, for tests of what
# only a window manager does (window frames, placement, closing).
#
#   tests/desktop_session.sh [--screen WIDTHxHEIGHT] COMMAND [ARGUMENT...]
#
# The command starts once openbox has taken the display over, with DISPLAY,
# QT_QPA_PLATFORM=xcb and TARNWICK_WINDOW_MANAGER=openbox (tests that need a
# window manager skip without it); its exit status is the script's. The
# command is a GoogleTest program: when it ends well but its report shows no
# test that ran (each skipped itself, or none was chosen), the session fails.
# openbox reads only its system-wide configuration, never the user's.
set -eu

screen=1280x800
if [ "${1:-}" = "--screen" ]; then
    screen=$2
    shift 2
fi
[ $# -gt 0 ] || { echo "usage: $0 [--screen WIDTHxHEIGHT] COMMAND [ARGUMENT...]" >&2; exit 2; }

if [ "${TARNWICK_DESKTOP_SESSION:-}" != "inside" ]; then
    for tool in xvfb-run openbox; do
        command -v "$tool" >/dev/null 2>&1 ||
            { echo "$0: $tool is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }
    done
    TARNWICK_DESKTOP_SESSION=inside exec xvfb-run -a -s "-screen 0 ${screen}x24 -nolisten tcp" "$0" "$@"
fi
unset TARNWICK_DESKTOP_SESSION

folder=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-desktop-XXXXXX")
openbox_pid=
finish() {
    if [ -n "$openbox_pid" ]; then
        kill "$openbox_pid" 2>/dev/null || true
        wait "$openbox_pid" 2>/dev/null || true
    fi
    rm -rf "$folder"
}
trap finish EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# openbox runs its start-up command once it owns the display's window
# manager selection and manages the screen: the command writes into a pipe
# this script waits on, so nothing starts before windows get frames.
mkfifo "$folder/ready"
XDG_CONFIG_HOME="$folder/config" openbox --sm-disable --startup "sh -c 'echo ready >\"$folder/ready\"'" \
    >"$folder/openbox.log" 2>&1 &
openbox_pid=$!
# The pipe is opened for writing too, so that opening it does not block;
# openbox is looked at once a second meanwhile, in case it died.
exec 3<>"$folder/ready"
ready=
for _ in $(seq 20); do
    if read -r -t 1 ready <&3; then
        break
    fi
    kill -0 "$openbox_pid" 2>/dev/null || break
done
exec 3<&-
if [ "$ready" != "ready" ]; then
    echo "$0: openbox did not take the display over:" >&2
    cat "$folder/openbox.log" >&2
    exit 1
fi

status=0
QT_QPA_PLATFORM=xcb TARNWICK_WINDOW_MANAGER=openbox GTEST_OUTPUT="xml:$folder/report.xml" "$@" || status=$?
if [ $status -eq 0 ] && ! grep -qs 'result="completed"' "$folder/report.xml"; then
    echo "$0: no test ran on the desktop: each skipped itself or none was chosen" >&2
    status=1
fi
exit $status
