#!/usr/bin/env bash
# The real program on a virtual X display with a session bus of the test's
# own: first with no notification area at all; then with a StatusNotifier
# host, driven through the calls a panel makes (sni.py): the item, its
# exported menu, Activate and ContextMenu; then under xfce4-panel's status
# tray, clicked as a user does. A second start while it runs calls the
# running one's window up.
# Usage: sni.sh PATH/TO/corvane
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
PANEL_PIDS=()
# The panel's plugin and the services the bus started go with them.
stop_panel() {
    local pid all=()
    for pid in "${PANEL_PIDS[@]}"; do all+=($(descendants "$pid") "$pid"); done
    for pid in "${all[@]}"; do kill "$pid" 2>/dev/null || true; done
    return 0
}
trap 'stop_panel; e2e_cleanup' EXIT

need_tools Xvfb xdpyinfo xdotool xwininfo dbus-daemon /usr/bin/python3 xfce4-panel import convert tesseract pgrep timeout
/usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null || fail "missing tool: python3-gi (gi.repository.Gio)"
BIN=$(readlink -f "$1")
sni() { /usr/bin/python3 "$here/sni.py" "$@"; }
# The visible items of the exported menu, as "label,label,...";
# with "enabled"/"disabled" only those.
offered() {
    sni menu | awk -F'|' -v want="${1:-}" '$3 == "true" && $1 != "-" &&
        (want == "" || (want == "enabled") == ($2 == "true")) { print $1 }' | paste -sd, -
}

MAIN_X=427 MAIN_Y=151 # the main window's client area
hide_main() {
    click_at $((MAIN_X + 120 + 36)) $((MAIN_Y + 384 + 12)) # Hide
    wait_until 5 window_gone "$main" || fail "Hide did not hide the main window"
}
# second_start: Corvane started again while it runs, its window hidden: the
# new start ends with status 0, the running one's window comes back, and one
# program is left.
second_start() {
    hide_main
    local rc=0
    timeout 10 "$E2E_WORK/corvane" >"$E2E_WORK/second.log" 2>&1 || rc=$?
    [ "$rc" -eq 0 ] || fail "the second start ended with status $rc: $(cat "$E2E_WORK/second.log")"
    wait_until 5 window_named Corvane || fail "the second start did not bring the main window back"
    main=$(window_named Corvane)
    [ "$(pgrep -fxc "$E2E_WORK/corvane")" = 1 ] && ! corvane_ended ||
        fail "not one program after the second start: $(pgrep -fa corvane)"
}

start_display
E2E_WORK=$(mktemp -d)
# xfconfd, which the bus starts for the panel, takes the panel's settings from
# the bus's environment.
export HOME="$E2E_WORK/home" XDG_CONFIG_HOME="$E2E_WORK/home/.config"
mkdir -p "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
cp "$here/xfce4-panel.xml" "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml/"
start_session_bus
PANEL_PIDS+=("${E2E_PIDS[-1]}")

note "no notification area: one line says so; a second start brings the hidden window back"
start_corvane "$BIN"
wait_until 15 window_named Corvane || fail "the main window \"Corvane\" was not mapped"
main=$(window_named Corvane)
wait_until 5 grep -q 'no notification area' "$E2E_WORK/corvane.log" || fail "nothing said there is no notification area"
cat "$E2E_WORK/corvane.log"
[ "$(grep -c . "$E2E_WORK/corvane.log")" = 1 ] && grep -q 'start Corvane again' "$E2E_WORK/corvane.log" ||
    fail "not one line saying how the window comes back"
second_start
[ ! -s "$E2E_WORK/second.log" ] || fail "the second start said: $(cat "$E2E_WORK/second.log")"
click_at $((MAIN_X + 280 + 36)) $((MAIN_Y + 384 + 12)) # Exit
wait_until 10 corvane_ended || fail "Exit did not end the program"

sni watcher >"$E2E_WORK/panel.log" 2>&1 &
WATCHER=$!
E2E_PIDS+=($WATCHER)
wait_until 10 grep -qx ready "$E2E_WORK/panel.log" || fail "the StatusNotifier watcher did not start: $(cat "$E2E_WORK/panel.log")"

start_corvane "$BIN"

note "the item registers with its title, picture and menu"
wait_until 15 window_named Corvane || fail "the main window \"Corvane\" was not mapped"
main=$(window_named Corvane)
wait_until 10 grep -q '^icon' "$E2E_WORK/panel.log" || fail "no item registered: $(cat "$E2E_WORK/panel.log")"
cat "$E2E_WORK/panel.log"
grep -qx 'title Corvane' "$E2E_WORK/panel.log" || fail "the item's title is not \"Corvane\""
grep -Eqx 'icon (.* )?16x16( .*)?' "$E2E_WORK/panel.log" || fail "the item shows no 16x16 picture"
grep -Eqx 'menu /[A-Za-z].*' "$E2E_WORK/panel.log" && ! grep -qx 'menu /NO_DBUSMENU' "$E2E_WORK/panel.log" ||
    fail "the item exports no menu"

note "the exported menu offers Hide while the window is shown, Show once hidden, and says when it changes"
[ "$(offered)" = "Hide,Settings,About,Exit" ] || fail "the menu offers $(offered) while the window is shown"
updates=$(grep -c '^layout-updated' "$E2E_WORK/panel.log" || true)
sni click Hide
wait_until 5 window_gone "$main" || fail "the exported menu's Hide did not hide the window"
wait_until 5 test "$(grep -c '^layout-updated' "$E2E_WORK/panel.log")" -gt "$updates" ||
    fail "no LayoutUpdated when the window was hidden"
[ "$(offered)" = "Show,Settings,About,Exit" ] || fail "the menu offers $(offered) while the window is hidden"

note "Activate (the panel's click) shows the hidden window"
sni activate 10 10 >/dev/null
wait_until 5 window_named Corvane || fail "Activate did not show the hidden window"
main=$(window_named Corvane)

note "ContextMenu is answered at once, and the menu opens where the panel says"
xdotool mousemove 100 100
ms=$(sni context-menu 900 300)
echo "ContextMenu answered in $ms ms"
[ "$ms" -lt 1000 ] || fail "ContextMenu took $ms ms to answer"
wait_until 5 other_window "$main" || fail "no menu after ContextMenu"
MENU=$(other_window "$main")
read -r mx my mw mh <<<"$(geometry "$MENU")"
[ $((mx + mw)) -eq 900 ] && [ "$my" -eq 300 ] || fail "the menu is at $mx,$my ${mw}x$mh, not right-aligned at 900,300"
choose_item 1 # Hide
wait_until 5 window_gone "$main" || fail "Hide from the popped-up menu did not hide the window"
sni activate 0 0 >/dev/null
wait_until 5 window_named Corvane || fail "Activate did not show the window again"
main=$(window_named Corvane)
read -r x y _ _ <<<"$(geometry "$main")"

note "while the details dialog is open only Exit is enabled, and Exit ends the program"
open_details "$x" "$y"
[ "$(offered enabled)" = "Exit" ] && [ "$(offered disabled)" = "Hide,Settings,About" ] ||
    fail "while the details are open the menu enables $(offered enabled) and greys $(offered disabled)"
sni click Exit
wait_until 10 corvane_ended || fail "the exported menu's Exit did not end the program"
wait_until 5 grep -q '^gone' "$E2E_WORK/panel.log" || fail "the item outlived the program"
kill "$WATCHER"
wait "$WATCHER" 2>/dev/null || true

note "xfce4-panel's status tray: the icon, its whole menu from the first right-click"
NO_AT_BRIDGE=1 xfce4-panel --disable-wm-check >"$E2E_WORK/xfce.log" 2>&1 &
PANEL_PIDS+=($!)
E2E_PIDS+=($!)
# The status tray plugin: a small window of the panel's at the bottom.
plugin() {
    local w g
    for w in $(xdotool search --onlyvisible --classname '^wrapper-2.0$' 2>/dev/null); do
        g=($(geometry "$w")) || continue
        [ "${g[2]}" -le 64 ] && [ "${g[3]}" -le 64 ] && [ "${g[1]}" -ge 700 ] && { echo "${g[*]}"; return 0; }
    done
    return 1
}
wait_until 20 plugin || fail "xfce4-panel's status tray did not come up: $(cat "$E2E_WORK/xfce.log"); $(xdpyinfo >/dev/null 2>&1 && echo "display $DISPLAY answers" || echo "display $DISPLAY gone")"
start_corvane "$BIN"
wait_until 15 window_named Corvane || fail "the main window was not mapped under xfce4-panel"
main=$(window_named Corvane)
# dark_pixels X Y W H: how many pixels of that part of the screen are black,
# as the icon's outlines are and the panel is nowhere.
dark_pixels() {
    shot "$E2E_WORK/panel.png"
    convert "$E2E_WORK/panel.png" -crop "$3x$4+$1+$2" +repage -fuzz 10% -fill red -opaque black \
        -fill black +opaque red -fill white -opaque red -format '%[fx:round(mean*w*h)]' info:
}
icon_shown() { read -r px py pw ph <<<"$(plugin)" && [ "$(dark_pixels "$px" "$py" "$pw" "$ph")" -ge 20 ]; }
wait_until 10 icon_shown || fail "no icon in xfce4-panel's status tray"
[ "$(sni items)" = 1 ] || fail "$(sni items) items registered"
read -r px py pw ph <<<"$(plugin)"
grep -q 'notification area' "$E2E_WORK/corvane.log" && fail "no notification area said under xfce4-panel"
# panel_menu: right-clicks the icon and waits for the panel's menu, the
# tallest new window on the screen; sets MENU to "ID X Y W H".
panel_menu() {
    local before; before=$(xdotool search --onlyvisible --name '' 2>/dev/null | sort)
    xdotool mousemove $((px + pw / 2)) $((py + ph / 2)) click 3
    tallest() {
        local w g best="" bh=20
        for w in $(comm -13 <(echo "$before") <(xdotool search --onlyvisible --name '' 2>/dev/null | sort)); do
            g=($(geometry "$w")) || continue
            [ "${g[3]}" -gt "$bh" ] && { bh=${g[3]}; best="$w ${g[*]}"; }
        done
        [ -n "$best" ] && echo "$best"
    }
    wait_until 5 tallest || fail "no menu after a right-click on the icon in xfce4-panel"
    MENU=$(tallest)
}
panel_menu
read -r _ mx my mw mh <<<"$MENU"
# holds_all: the menu, as read off the screen, holds the four items.
holds_all() {
    shot "$E2E_WORK/menu-1.png"
    words=$(text_in "$E2E_WORK/menu-1.png" "$mx" "$my" "$mw" "$mh" | tr -s ' \n' ' ')
    local item
    for item in Hide Settings About Exit; do grep -qw "$item" <<<"$words" || return 1; done
}
wait_until 3 holds_all || fail "the first menu (${mw}x$mh) does not hold Hide, Settings, About and Exit: $words"
echo "first menu ${mw}x$mh: $words"
xdotool key Escape
wait_until 5 window_gone "${MENU%% *}" || fail "Escape did not close the menu"
panel_menu
read -r _ _ _ _ mh2 <<<"$MENU"
[ "$mh" -eq "$mh2" ] || fail "the first menu is $mh pixels tall, a later one $mh2"
xdotool key Escape
wait_until 5 window_gone "${MENU%% *}" || fail "Escape did not close the menu"

note "xfce4-panel: a left click shows the hidden window; a second start leaves one program and one icon"
hide_main
xdotool mousemove $((px + pw / 2)) $((py + ph / 2)) click 1
wait_until 5 window_named Corvane || fail "a left click on the icon did not show the main window"
main=$(window_named Corvane)
second_start
sleep 0.5 # time for a second item to register, were there one
[ "$(sni items)" = 1 ] || fail "$(sni items) items after a second start"

note "xfce4-panel: Exit ends the program and removes the icon"
panel_menu
read -r _ mx my mw mh <<<"$MENU"
click_at $((mx + mw / 2)) $((my + mh - 14)) # Exit, the last item
wait_until 10 corvane_ended || fail "the panel menu's Exit did not end the program"
wait_until 5 test "$(sni items)" = 0 || fail "the item outlived the program"
wait_until 5 test "$(dark_pixels "$px" "$py" "$pw" "$ph")" -lt 20 || fail "the icon outlived the program"
note "all StatusNotifier checks passed"
