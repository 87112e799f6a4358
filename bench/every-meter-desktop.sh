# Sourced by the measurements that run the whole program as a user keeps it (after wait-for.sh and
# private-desktop.sh, with $work from private_work and $here the desktop tests' folder).

init=
end_namespace() {
  # The namespace's first process ignores SIGTERM, and unshare waits for it: end it, and with it
  # every process of the namespace, with SIGKILL.
  [[ -n $init ]] && kill -KILL "$init" 2>/dev/null
  private_cleanup
}

# every_meter_desktop <repository> [system]: (at exit, the namespace of every_meter_start ended and
# the private folder removed) a private home, session bus and display (Xvfb + openbox), a
# status-notifier watcher writing $work/items.json, a notification daemon, and the stored state of
# a user with every meter collected and shown, the system item on; with "system", also a system
# bus with a logind stand-in.
every_meter_desktop() {
  trap end_namespace EXIT
  mkdir -m 0700 "$work/runtime" "$work/home"
  export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
  unset SESSION_MANAGER
  private_buses "${2:-}"
  private_display
  /usr/bin/python3 "$here/status-notifier-watcher.py" "$work/items.json" 2>/dev/null &
  pids+=($!)
  /usr/bin/python3 -m dbusmock --session --template notification_daemon -l "$work/notify.log" >/dev/null 2>&1 &
  pids+=($!)
  wait_for 60 gdbus introspect --session --dest org.freedesktop.Notifications \
    --object-path /org/freedesktop/Notifications >/dev/null

  every_meter_state "$1"
  /usr/bin/python3 - "$XDG_CONFIG_HOME/Tallyvane/defaults.json" <<'PY'
import json, sys
defaults = json.load(open(sys.argv[1]))
defaults["system.menu.visible"] = {"bool": True}
defaults["system.enabled"] = {"bool": True}
json.dump(defaults, open(sys.argv[1], "w"))
PY
}

# every_meter_start <program> <processes> [churn]: the program in pid and network namespaces of
# its own with as many processes in all (it, its shell and idle sleepers), so the process table it
# reads is the same on every machine; its output in $work/app.log. With a churn of N, a loop in the
# namespace starts N processes a second, each busy on a core for 1–3 s, and a `sleep 1` between the
# rounds (at the normal priority: at a low one a loaded machine would leave them idle). Sets `init` (the namespace's first process,
# which the caller ends with SIGKILL) and `app`.
every_meter_start() {
  local churn='
    while :; do
      for ((j = 0; j < $1; j++)); do
        (end=$((${EPOCHREALTIME/./} + 1000000 + RANDOM * 2000000 / 32767))
          while ((${EPOCHREALTIME/./} < end)); do :; done) &
      done
      sleep 1
    done'
  unshare -n -p -f --kill-child --mount-proc -- \
    bash -c '(($2 > 0)) && bash -c "$3" churn "$2" &
      for i in $(seq "$1"); do sleep infinity & done; "$0" & wait' \
    "$1" "$(($2 - 2))" "${3:-0}" "$churn" >"$work/app.log" 2>&1 &
  local outer=$!
  pids+=($outer)
  app=
  for _ in $(seq 120); do
    init=$(pgrep -P "$outer" -x bash || true)
    [[ -n $init ]] && app=$(pgrep -x tallyvane -P "$init" || true)
    [[ -n $app ]] && break
    sleep 0.5
  done
  [[ -n $app ]] || { cat "$work/app.log" >&2; echo "the program did not start" >&2; exit 1; }
}
