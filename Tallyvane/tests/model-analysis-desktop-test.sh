#!/usr/bin/env bash
# The models analysis page on a real X server (Xvfb + openbox) with a private session bus and home.
# The preview host holds 14 days of readings (Codex, Claude with a further account, Gemini),
# provider-reported activity and journalled refreshes; the test steps it through every section and
# keeps a screenshot of each:
#  analysis-consumption, analysis-drivers, analysis-fit, compare, activity-codex, activity-claude,
#  details-readings, details-current, details-status;
# then clicks the provider picker's "Claude" segment and expects the choice to be stored. A stand-in
# of the desktop's portal states a dark colour scheme before the host starts and switches it to
# light and back while it runs: the page is drawn dark at start (activity-dark), light after the
# first switch (the sections above) and dark again after the second (provider-claude-dark).
#
#   model-analysis-desktop-test.sh <model-analysis-preview binary> <artefact folder>
set -euo pipefail

program=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
mkdir -p "$artefacts"
private_page_run model-analysis "model analysis" 1280x1100
# US English, so the times read like "3:41 PM" whatever this machine's locale.
export LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8

desktop_scheme 1 || fail "the portal stand-in did not start"

mkfifo "$work/commands"
"$program" <"$work/commands" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
exec 5>"$work/commands"
wait_for 90 grep -q '^ready' "$work/app.log" || fail "the page did not come up"
wait_for 60 xdotool search --onlyvisible --name '^Models analysis$' || fail "the window did not appear"
page=$(xdotool search --onlyvisible --name '^Models analysis$' | head -n1)
xdotool windowmove --sync "$page" 0 0

shot() { import -window "$page" "$artefacts/$1.png"; }
colours() { convert "$artefacts/$1.png" -format '%k' info:; }
# changed <name> <former>: a screenshot with more than a blank window's colours, unlike the former.
changed() { shot "$1" && (($(colours "$1") > 200)) && { [[ -z $2 ]] || ! cmp -s "$artefacts/$1.png" "$artefacts/$2.png"; }; }
shown() { grep -c '^shown' "$work/app.log" || true; }

# toned <name> <dark|light>: a screenshot in that tone.
toned() { shot "$1" && in_tone "$artefacts/$1.png" "$2"; }

former=""
# scene <name> <workspace> <topic> <detail page> <details open> [provider]
scene() {
  local before
  before=$(shown)
  echo "show $2 $3 $4 $5 ${6:-Codex}" >&5
  wait_for 60 eval '(($(shown) > before))' || fail "the host did not show $1"
  wait_for 60 changed "$1" "$former" || fail "$1 looks empty or unchanged ($(colours "$1") colours)"
  local blue
  blue=$(toolkit_blue "$artefacts/$1.png")
  ((blue == 0)) || fail "$1 draws $blue pixels in the toolkit's own link blue"
  former=$1
}

scene activity-dark activity consumption readings 0
wait_for 30 toned activity-dark dark || fail "the page is not dark under the desktop's dark scheme"
desktop_scheme 2
wait_for 30 toned activity-light light || fail "the page did not turn light when the desktop did"
scene analysis-consumption analysis consumption readings 0
scene analysis-drivers analysis drivers readings 0
scene analysis-fit analysis fit readings 0
scene compare compare consumption readings 0
scene activity-codex activity consumption readings 0
scene activity-claude activity consumption readings 0 Claude
scene details-readings analysis consumption readings 1
scene details-current analysis consumption current 1
scene details-status analysis consumption status 1
scene analysis-top analysis consumption readings 0

read -r x y < <(grep '^claude ' "$work/app.log" | tail -n1 | cut -d' ' -f2-)
xdotool mousemove --window "$page" "$x" "$y" click 1
wait_for 30 grep -q '"window.models.provider":{"text":"Claude"}' "$XDG_CONFIG_HOME/Tallyvane/defaults.json" ||
  fail "choosing Claude was not stored"
wait_for 30 changed provider-claude analysis-top || fail "choosing Claude changed nothing"
desktop_scheme 1
wait_for 30 toned provider-claude-dark dark || fail "the page did not turn dark when the desktop did"
echo "model analysis desktop test passed; screenshots in $artefacts"
