# Sourced by the program's shell tests.
# wait_for <seconds> <command...>: polls until the command succeeds; fails once the seconds are up.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}
