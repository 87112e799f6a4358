#!/usr/bin/env bash
# Runs the keyring tests of the given test program twice: against a fresh gnome-keyring on a
# private session bus (unlocked with a test password), and on a private bus with no Secret
# Service at all. Nothing touches the user's own keyring or bus. The two test filters default to
# the secret store's own tests.
#
#   run-with-keyring.sh <test program> [filter with a keyring] [filter without one]
set -euo pipefail
tests=$1
with_filter=${2:-SecretServiceStoreKeyring.*}
without_filter=${3:-SecretServiceStoreNoKeyring.*}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/runtime"
# Only matters in the sanitizer build; the program's own leaks are still reported.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(cd "$(dirname "$0")/../../.." && pwd)/scripts/lsan-suppressions.txt"
export HOME="$scratch" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime"

# Buses that start no services on demand: nothing of the machine's desktop (a notification daemon,
# its own keyring) is activated on them; the first run starts its keyring itself.
cat > "$scratch/bus.conf" <<CONF
<busconfig>
  <type>session</type>
  <listen>unix:dir=$scratch/runtime</listen>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
CONF

dbus-run-session --config-file="$scratch/bus.conf" -- bash -c '
  set -euo pipefail
  printf "test-password" | gnome-keyring-daemon --unlock --components=secrets > /dev/null
  # The daemon answers --unlock before it has taken its name and made its default collection; on a
  # busy machine the tests would otherwise meet a bus without a keyring.
  for _ in $(seq 100); do
    alias=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.secrets /org/freedesktop/secrets \
      org.freedesktop.Secret.Service.ReadAlias string:default 2>/dev/null || true)
    [[ $alias == *"/collection/"* ]] && break
    sleep 0.1
  done
  TALLYVANE_TEST_KEYRING=running "$1" --gtest_filter="$2"
' keyring "$tests" "$with_filter" | tee "$scratch/with.log"

dbus-run-session --config-file="$scratch/bus.conf" -- env TALLYVANE_TEST_KEYRING=absent "$tests" \
  --gtest_filter="$without_filter" | tee "$scratch/without.log"

# Every test must have run in its environment, none skipped.
if grep -q SKIPPED "$scratch/with.log" "$scratch/without.log"; then
  echo "run-with-keyring: a keyring test was skipped" >&2
  exit 1
fi
