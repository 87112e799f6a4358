#!/usr/bin/env bash
# The Gemini sign-in window's desktop test program on Xvfb with openbox and a private session bus;
# its screenshots stay in the artefact folder.
#
#   gemini-sign-in-desktop-test.sh <test program> <artefact folder>
set -euo pipefail

program=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$artefacts"
work=$(mktemp -d /tmp/tallyvane-gemini-sign-in-XXXXXX)
pids=()

cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

source "$here/wait-for.sh"
source "$here/private-desktop.sh"
mkdir -m 0700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
unset SESSION_MANAGER
private_buses || { echo "no private session bus" >&2; exit 1; }
private_display || { echo "Xvfb did not start" >&2; exit 1; }

# The browser's own sandbox cannot start as root.
[[ $(id -u) -ne 0 ]] || export QTWEBENGINE_DISABLE_SANDBOX=1
TALLYVANE_ARTEFACTS=$artefacts QT_QPA_PLATFORM=xcb "$program"
echo "Gemini sign-in desktop test passed; screenshots in $artefacts"
