#!/usr/bin/env bash
# Runs Tallyvane on a fresh Debian 12 machine: installs what is missing, builds the release and
# starts the program (arguments are passed on).
set -euo pipefail
cd "$(dirname "$0")/.."

# The program opens a window: say so now rather than after a long build.
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  cat >&2 <<'TEXT'
run.sh: Tallyvane is a desktop program and needs a graphical session, but neither DISPLAY nor
WAYLAND_DISPLAY is set. Run it from a terminal inside an X11 or Wayland desktop session. Nothing was
installed or built; on a machine without a display, scripts/test.sh builds and tests everything
(its desktop test brings its own virtual X server).
TEXT
  exit 1
fi

scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target tallyvane -j "$(nproc)"
exec build/release/Tallyvane/App/tallyvane "$@"
