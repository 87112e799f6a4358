#!/usr/bin/env bash
# scripts/run.sh on a machine without a display says that a desktop session is needed before it
# installs or builds anything, and the README names every command-line flag the program defines.
#
#   run-script-test.sh <repository root>
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every tool the script could install or build with only notes that it was called.
mkdir "$work/bin"
for tool in apt-get sudo dpkg-query cmake ninja; do
  printf '#!/bin/sh\necho %s "$@" >>"%s/called"\nexit 0\n' "$tool" "$work" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
status=0
env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" "$root/scripts/run.sh" >"$work/out" 2>&1 || status=$?
((status != 0)) || { echo "run.sh went on without a display"; exit 1; }
grep -q "needs a graphical session" "$work/out" || { echo "no word about the desktop session:"; cat "$work/out"; exit 1; }
[[ ! -e $work/called ]] || { echo "run.sh installed or built before it checked:"; cat "$work/called"; exit 1; }

# The flags are the string constants of the Flags namespace.
flags=$(sed -n '/^namespace Flags {/,/^}/p' "$root/Tallyvane/Model/RunMode.h" | grep -o '"--[a-z-]*"' | tr -d '"')
[[ -n $flags ]] || { echo "no flags found in RunMode.h"; exit 1; }
for flag in $flags; do
  grep -q -- "| \`$flag" "$root/README.md" || { echo "README.md does not describe $flag"; exit 1; }
done
grep -q "graphical session" "$root/README.md" || { echo "README.md does not say a desktop session is needed"; exit 1; }
echo "run.sh and README checked: $(wc -w <<<"$flags") flags"
