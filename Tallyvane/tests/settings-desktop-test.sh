#!/usr/bin/env bash
# The settings desktop test program on Xvfb with openbox, a fresh home and a private session bus,
# inside a network namespace of its own whose loopback is up (the place search is answered on
# it); nothing can leave the machine. Its screenshots stay in the artefact folder.
#
#   settings-desktop-test.sh <test program> <artefact folder>
set -euo pipefail

program=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$artefacts"
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
private_page_run settings "settings" 1280x960
mkdir -p -m 0700 "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"

TALLYVANE_ARTEFACTS=$artefacts QT_QPA_PLATFORM=xcb unshare -n -- \
  sh -c 'ip link set lo up && exec "$0"' "$program" >"$work/app.log" 2>&1 || fail "the test program failed"
grep -q "PASSED" "$work/app.log" || fail "no test ran"
grep -q "SKIPPED" "$work/app.log" && fail "the test program skipped its tests"
echo "settings desktop test passed; screenshots in $artefacts"
