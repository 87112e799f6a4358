#!/usr/bin/env bash
# The Gemini sign-in window's desktop test program on Xvfb with openbox and a private session bus;
# its screenshots stay in the artefact folder.
#
#   gemini-sign-in-desktop-test.sh <test program> <artefact folder>
set -euo pipefail

program=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
mkdir -p "$artefacts"
private_stage gemini-sign-in "Gemini sign-in"

# The browser's own sandbox cannot start as root.
[[ $(id -u) -ne 0 ]] || export QTWEBENGINE_DISABLE_SANDBOX=1
TALLYVANE_ARTEFACTS=$artefacts QT_QPA_PLATFORM=xcb "$program"
echo "Gemini sign-in desktop test passed; screenshots in $artefacts"
