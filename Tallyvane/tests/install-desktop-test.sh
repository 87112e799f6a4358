#!/usr/bin/env bash
# `cmake --install` into a fresh prefix, then the program as a launcher finds it: the desktop entry
# validates, GLib's application list (what GNOME, Cinnamon and XFCE menus read) holds it through
# XDG_DATA_DIRS with the installed path and the "tallyvane" icon, whose drawing is in the hicolor
# theme; the installed program started by that entry on a real X server (Xvfb + openbox) shows the
# setup assistant with the program's icon in its window icon and its 72-pt slot. Screenshots stay in
# the artefact folder. The program runs in a network namespace of its own.
#
#   install-desktop-test.sh <build folder> <artefact folder>
set -euo pipefail

build=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
mkdir -p "$artefacts"
private_page_run install-desktop "install"

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "cmake --install failed"
entry=$prefix/share/applications/tallyvane.desktop
[[ -f $entry ]] || fail "no desktop entry installed"
validation=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $validation"
[[ -z $validation ]] || fail "desktop-file-validate: $validation"
[[ -f $prefix/share/icons/hicolor/scalable/apps/tallyvane.svg ]] || fail "no icon in the hicolor theme"
[[ -L $prefix/bin/tallyvane && -x $prefix/bin/tallyvane ]] || fail "bin/tallyvane is not a link to the program"
program=$(readlink -f "$prefix/bin/tallyvane")
for file in tallyvane tallyvane-gemini-sign-in; do
  [[ -x $(dirname "$program")/$file ]] || fail "$file is not beside the program"
done
ls "$(dirname "$program")"/*.so >/dev/null || fail "the sign-in module is not beside the program"
echo "installed: $(cd "$prefix" && find . -type f -o -type l | sort | paste -sd' ')"

# GLib's list of applications, from the prefix's data folder only.
export XDG_DATA_DIRS=$prefix/share
/usr/bin/python3 - "$prefix" >"$work/launcher.txt" <<'PY' || { cat "$work/launcher.txt" >&2; fail "launchers do not find the program"; }
import os, sys
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio
prefix = sys.argv[1]
apps = {app.get_id(): app for app in Gio.AppInfo.get_all()}
print("applications listed:", ", ".join(sorted(apps)))
app = apps.get("tallyvane.desktop")
assert app, "tallyvane.desktop is not in the list"
assert app.should_show(), "the entry is hidden from menus"
print("name:", app.get_name(), "| executable:", app.get_executable(), "| icon:", app.get_icon().to_string())
assert app.get_name() == "Tallyvane"
assert app.get_executable() == os.path.join(prefix, "bin", "tallyvane")
assert app.get_icon().to_string() == "tallyvane"
# The icon theme's look-up: <data folder>/icons/hicolor/<size>/apps/<name>.<svg|png>.
found = [os.path.join(d, "icons/hicolor/scalable/apps/tallyvane.svg") for d in os.environ["XDG_DATA_DIRS"].split(":")]
found = [f for f in found if os.path.isfile(f)]
assert found, "no data folder holds the icon"
print("icon file:", found[0])
PY
sed 's/^/  /' "$work/launcher.txt"

# Started as the launcher starts it (in a network namespace of its own, so nothing leaves the
# machine), with a fresh home: the setup assistant comes first.
unshare -n -- gio launch "$entry" >"$work/gio.log" 2>&1 || fail "gio launch failed"
assistant() { xdotool search --onlyvisible --name '^Set Up Tallyvane$' | head -n1 | grep .; }
wait_for 90 assistant || fail "the installed program showed no setup assistant"
# The 72-pt icon slot sits in the window's upper left: the icon's own blue is drawn there.
icon_drawn() {
  blue=0
  read -r w h x y < <(window_geometry "$(assistant)") || return 1
  import -window root "$artefacts/installed-setup-assistant.png"
  convert "$artefacts/installed-setup-assistant.png" -crop "200x200+$x+$y" +repage "$artefacts/installed-setup-icon-slot.png"
  blue=$(convert "$artefacts/installed-setup-icon-slot.png" -fuzz 12% -fill black +opaque '#2183a6' -fill white \
    -opaque '#2183a6' -colorspace gray -format '%[fx:mean*w*h]' info:)
  ((${blue%.*} > 500))
}
wait_settled 60 icon_drawn || :
echo "icon slot: $blue pixels of the icon's blue"
((${blue%.*} > 500)) || fail "the setup assistant's icon slot does not show the program's icon"
icon_bytes=$(xprop -id "$(assistant)" _NET_WM_ICON | wc -c)
((icon_bytes > 1000)) || fail "the window carries no icon"
class=$(xprop -id "$(assistant)" WM_CLASS)
echo "setup assistant: window icon ($icon_bytes bytes of _NET_WM_ICON), $class"
pid=$(xdotool getwindowpid "$(assistant)")
kill -TERM "$pid"
wait_for 60 eval "! kill -0 $pid" || fail "the installed program did not end on SIGTERM"

# Once set up, the installed program opens its main window; its application menu is shown open.
mkdir -p -m 0700 "$XDG_CONFIG_HOME/Tallyvane"
printf '{"setup.completed.v1":{"bool":true}}' >"$XDG_CONFIG_HOME/Tallyvane/defaults.json"
unshare -n -- gio launch "$entry" >"$work/gio-main.log" 2>&1 || fail "gio launch failed (main window)"
main_window() { xdotool search --onlyvisible --name '^Tallyvane$' | head -n1 | grep .; }
wait_for 90 main_window || fail "the installed program showed no main window"
read -r w h x y < <(window_geometry "$(main_window)")
xdotool windowactivate --sync "$(main_window)"
import -window root "$work/before-menu.png"
# The menu bar's first title, "Tallyvane", at the window's top left.
xdotool mousemove $((x + 30)) $((y + 10)) click 1
menu_open() {
  import -window root "$work/menu.png"
  (($(compare -metric AE "$work/before-menu.png" "$work/menu.png" null: 2>&1 | cut -d' ' -f1) > 2000))
}
wait_for 60 menu_open || fail "a click on the menu bar opened no menu"
sleep 0.3
import -window root "$artefacts/installed-main-menu.png"
pid=$(xdotool getwindowpid "$(main_window)")
xdotool key Escape
kill -TERM "$pid"
wait_for 60 eval "! kill -0 $pid" || fail "the installed program did not end on SIGTERM (main window)"
echo "install desktop test passed; screenshots in $artefacts"
