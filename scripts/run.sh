#!/usr/bin/env bash
# Runs Tallyvane on a fresh Debian 12 machine: installs what is missing, builds the release and
# starts the program (arguments are passed on).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release --target tallyvane -j "$(nproc)"
exec build/release/Tallyvane/App/tallyvane "$@"
