#!/usr/bin/env bash
# Quitting an application by its windows on a real X server: once under openbox, which turns the
# request into WM_DELETE_WINDOW, and once after openbox has left, when the program sends that itself.
#
#   window-close-desktop-test.sh <TallyvaneWindowCloseDesktopTest binary>
set -euo pipefail

program=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
private_stage window-close "window close"

TALLYVANE_WINDOW_MANAGER=1 QT_QPA_PLATFORM=xcb "$program" || fail "with a window manager"

# The last daemon the stage started is openbox; its check window goes with it.
openbox_pid=${pids[-1]}
kill "$openbox_pid"
wait "$openbox_pid" 2>/dev/null || true
TALLYVANE_WINDOW_MANAGER=0 QT_QPA_PLATFORM=xcb "$program" || fail "without a window manager"
echo "window close desktop test passed"
