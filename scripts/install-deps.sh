#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need. Idempotent.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git tzdata ca-certificates
  libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libfmt-dev libhowardhinnant-date-dev
  zlib1g-dev libexpat1-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  curl openssl python3
  libre2-dev libicu-dev libsimdjson-dev libnl-3-dev libnl-genl-3-dev libsystemd-dev libsecret-1-dev
  qt6-base-dev qt6-svg-dev qt6-webengine-dev qcoro-qt6-dev libxcb1-dev
  clang libclang-rt-14-dev lld iproute2
  xvfb xauth openbox xdotool trayer xfce4-panel xfconf dbus dbus-x11 x11-utils libglib2.0-bin imagemagick
  fonts-dejavu-core python3-dbus python3-dbusmock python3-gi gnome-keyring desktop-file-utils
  speedtest-cli # the program's speed tests run it (found on PATH)
  linux-perf # bench/rest-cost.sh --perf
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]} == 0)); then
  echo "install-deps: all packages present"
  exit 0
fi

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
