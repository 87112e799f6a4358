#!/usr/bin/env bash
# The README's pictures: the program's own preview export over stored sample data (the stage of
# the preview export's desktop test: a stored forecast, three providers' stored readings, this
# machine's system figures), each dropdown and the overview brought back to their point size and
# a small palette, into docs/pictures/. Needs what the desktop tests need (scripts/install-deps.sh)
# and root, for the network namespace the program runs in.
#
#   scripts/readme-pictures.sh [build folder]    (default build/release; configured when missing)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
[[ -f $build/build.ninja ]] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target tallyvane

shots=$(mktemp -d "${TMPDIR:-/tmp}/tallyvane-pictures-XXXXXX")
trap 'rm -rf "$shots"' EXIT
Tallyvane/tests/preview-export-desktop-test.sh "$build/Tallyvane/App/tallyvane" "$shots" 25

mkdir -p docs/pictures
for name in weather-dropdown bandwidth-dropdown models-dropdown system-dropdown overview; do
  [[ -f $shots/$name.png ]] || { echo "no $name.png was exported (the export needs root here)" >&2; exit 1; }
  # The export draws at twice the point size; a 96-colour palette keeps text and charts clean.
  convert "$shots/$name.png" -resize 50% -strip -dither None -colors 96 "PNG8:docs/pictures/$name.png"
done
du -ch docs/pictures/*.png | tail -n1
