#!/usr/bin/env bash
# process-app-table.sh <ProcessAppTable> [output.tsv] [icon theme]: this machine's real processes plus a desktop
# session started here, as the program names them (ProcessAppTable's columns).
#
# Real: this machine's /proc (kernel threads, its init, whatever builds and compilers run), a
# private session bus (dbus-daemon), Xvfb with openbox, and a compiler (cc1plus) that the
# terminal's shell runs. Stand-ins, where the application is not installed here: sleeping copies
# of /bin/sleep named as the real processes are, or for a browser's helpers copies of the
# browser's executable that rename themselves in the kernel as the helpers do (a systemd user
# manager and its session services, a Flatpak app under bwrap, a snap browser with its content
# processes, a WebKit browser with its helpers, a terminal server and tools run in it (head, sed,
# find, sourcekit-lsp), Nextcloud, Discord, a downloader's curl, cupsd, containerd and dockerd with
# a shim and a container), each in the cgroup systemd would give it, made under a cgroup of this
# run's own (cgroup v2, needs root), and desktop entries with icons for them in a temporary
# XDG_DATA_DIRS ahead of the system's.
set -euo pipefail
table=$1
output=${2:-/dev/stdout}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../Tallyvane/tests/wait-for.sh"
source "$here/../Tallyvane/tests/private-desktop.sh"

cgroup2=$(awk '$3 == "cgroup2" {print $2; exit}' /proc/mounts)
[[ -n $cgroup2 && -w $cgroup2 ]] || { echo "needs root and a cgroup v2 hierarchy" >&2; exit 1; }

private_work process-table
root=$cgroup2/tallyvane-session-$$
cleanup() {
  local procs
  # Every process of this run's cgroups was started here (the compiler's children too).
  for procs in $(find "$root" -name cgroup.procs 2>/dev/null); do
    xargs -r kill <"$procs" 2>/dev/null || true
  done
  private_cleanup
  sleep 0.5
  # Children first; a cgroup goes once its processes are gone.
  [[ -d $root ]] && find "$root" -depth -type d -exec rmdir {} + 2>/dev/null || true
}
trap cleanup EXIT
mkdir -m 0700 "$work/runtime" "$work/home"
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_DATA_HOME=$work/data
private_buses
private_display

user=$root/user.slice/user-1000.slice/user@1000.service
apps=$user/app.slice
# in_cgroup <cgroup> <program> [arguments...]: runs it in the background inside that cgroup.
in_cgroup() {
  mkdir -p "$1"
  local group=$1
  shift
  sh -c 'echo $$ >"$0/cgroup.procs" && exec "$@"' "$group" "$@" &
  pids+=($!)
}
# standin <cgroup> <process name>: a sleeping process of that name in that cgroup.
standin() {
  mkdir -p "$work/bin"
  [[ -x $work/bin/$2 ]] || cp /bin/sleep "$work/bin/$2"
  in_cgroup "$1" "$work/bin/$2" 600
}
# renamed <cgroup> <executable name> <kernel name>: a sleeping process of that executable that
# names itself in the kernel as a browser's helpers do (prctl, 15 bytes kept).
printf '#include <sys/prctl.h>\n#include <unistd.h>\nint main(int c, char** v) { prctl(PR_SET_NAME, v[1]); sleep(600); }\n' \
  >"$work/renamed.c"
mkdir -p "$work/renamed"
cc -O2 -o "$work/renamed/program" "$work/renamed.c"
renamed() {
  mkdir -p "$work/renamed/$2"
  [[ -x $work/renamed/$2/$2 ]] || cp "$work/renamed/program" "$work/renamed/$2/$2"
  in_cgroup "$1" "$work/renamed/$2/$2" "$3"
}

# The real session pieces go where a session would hold them.
for pid in "${pids[@]}"; do
  case $(cat "/proc/$pid/comm") in
  dbus-daemon) group=$user/session.slice/dbus.service ;;
  *) group=$root/user.slice/user-1000.slice/session-2.scope ;;
  esac
  mkdir -p "$group"
  echo "$pid" >"$group/cgroup.procs"
done

standin "$root/init.scope" systemd
standin "$user/init.scope" systemd
standin "$user/session.slice/pipewire.service" pipewire
standin "$user/session.slice/org.gnome.SettingsDaemon.Color.service" gsd-color
standin "$user/session.slice/xdg-desktop-portal.service" xdg-desktop-portal
standin "$root/system.slice/cron.service" cron
standin "$root/system.slice/colord.service" colord
standin "$root/system.slice/thermald.service" thermald
standin "$root/system.slice/containerd.service" containerd
standin "$root/system.slice/docker.service" dockerd
standin "$root/system.slice/containerd.service" containerd-shim-runc-v2
standin "$root/system.slice/docker-4f1c2a9e0b7d.scope" nginx
standin "$apps/app-flatpak-org.gnome.Maps-4100.scope" bwrap
standin "$apps/app-flatpak-org.gnome.Maps-4100.scope" gnome-maps
standin "$apps/snap.firefox.firefox-4200.scope" firefox
renamed "$apps/snap.firefox.firefox-4200.scope" firefox "Isolated Web Content"
renamed "$apps/snap.firefox.firefox-4200.scope" firefox "Socket Process"
renamed "$apps/snap.firefox.firefox-4200.scope" firefox "WebExtensions"
renamed "$apps/snap.firefox.firefox-4200.scope" firefox "Privileged Content"
standin "$apps/app-gnome-org.gnome.Epiphany-4300.scope" epiphany
standin "$apps/app-gnome-org.gnome.Epiphany-4300.scope" WebKitWebProcess
standin "$apps/app-gnome-org.gnome.Epiphany-4300.scope" WebKitNetworkProcess
standin "$apps/app-org.gnome.Terminal.slice/gnome-terminal-server.service" gnome-terminal-server
# Programs whose names end in "d", in the terminal, in applications of their own and in a system unit.
terminal_scope=$apps/app-org.gnome.Terminal.slice/vte-spawn-4c2e9a10.scope
standin "$terminal_scope" head
standin "$terminal_scope" sed
standin "$terminal_scope" find
standin "$terminal_scope" sourcekit-lsp
standin "$apps/app-gnome-com.nextcloud.desktopclient.nextcloud-5100.scope" nextcloud
standin "$apps/app-gnome-discord-5200.scope" discord
standin "$apps/app-gnome-org.example.Downloader-5300.scope" curl
standin "$root/system.slice/cups.service" cupsd
# The terminal's shell compiles, again and again, with the real compiler.
printf '#include <map>\n#include <regex>\n#include <string>\nstd::map<std::string, std::regex> table;\n' >"$work/unit.cpp"
in_cgroup "$terminal_scope" bash -c \
  "while true; do c++ -O2 -c '$work/unit.cpp' -o '$work/unit.o'; done"

# Their desktop entries and icons (a real icon file under each theme name).
mkdir -p "$work/share/applications" "$work/share/icons/hicolor/48x48/apps"
entry() { # entry <file id> <Name> <Icon> <Exec>
  printf '[Desktop Entry]\nType=Application\nName=%s\nIcon=%s\nExec=%s\n' "$2" "$3" "$4" \
    >"$work/share/applications/$1.desktop"
  cp /usr/share/icons/hicolor/48x48/apps/gvim.png "$work/share/icons/hicolor/48x48/apps/$3.png"
}
entry org.gnome.Maps Maps org.gnome.Maps "gnome-maps %U"
entry firefox_firefox "Firefox Web Browser" firefox "firefox %u"
entry org.gnome.Epiphany Web org.gnome.Epiphany "epiphany %U"
entry org.gnome.Terminal Terminal org.gnome.Terminal gnome-terminal
entry com.nextcloud.desktopclient.nextcloud "Nextcloud Desktop" Nextcloud nextcloud
entry discord Discord discord discord
entry org.example.Downloader Downloader org.example.Downloader "downloader %U"
export XDG_DATA_DIRS=$work/share:/usr/local/share:/usr/share

compiling() {
  local pid
  for pid in $(cat "$apps/app-org.gnome.Terminal.slice/vte-spawn-4c2e9a10.scope/cgroup.procs"); do
    [[ $(cat "/proc/$pid/comm" 2>/dev/null) == cc1plus ]] && return 0
  done
  return 1
}
wait_for 60 compiling
theme=()
[[ -n ${3:-} ]] && theme=("--theme=$3")
QT_QPA_PLATFORM=xcb "$table" "${theme[@]}" >"$output"
