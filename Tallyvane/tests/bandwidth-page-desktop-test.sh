#!/usr/bin/env bash
# The bandwidth page's desktop test program on Xvfb with openbox and a private session bus; its
# screenshots stay in the artefact folder.
#
#   bandwidth-page-desktop-test.sh <test program> <artefact folder>
set -euo pipefail

program=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
mkdir -p "$artefacts"
private_stage bandwidth-page "bandwidth page"

TALLYVANE_ARTEFACTS=$artefacts QT_QPA_PLATFORM=xcb TZ=Europe/Berlin "$program"
echo "bandwidth page desktop test passed; screenshots in $artefacts"
