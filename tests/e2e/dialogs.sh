#!/usr/bin/env bash
# The dialogs and settings files of the real program on a virtual X display
# with a tray host: the tray menu over the open details dialog, the keyboard in
# the settings dialog, the windows as a screen reader reads them, and settings
# files replaced by a FIFO; as a part of its own, settings files on a full
# disk; and, as one part for each, the windows under a window manager.
# Usage: dialogs.sh PATH/TO/corvane [SCREENSHOT-FOLDER] [PART]
# PART: "dialogs" (the default); "full-disk", which exits 77 (skipped) when
# not run as root; or a window manager: openbox, mutter, fluxbox or kwin_x11.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
trap 'stop_accessibility_bus; e2e_cleanup' EXIT

need_tools Xvfb trayer xdotool xwininfo xdpyinfo xprop import convert pgrep strip unshare mkfifo \
    dbus-daemon /usr/libexec/at-spi-bus-launcher /usr/bin/python3
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "missing tool: python3-pyatspi"

BIN=$(readlink -f "$1")
SHOTS=${2:-$(mktemp -d)}
PART=${3:-dialogs}
mkdir -p "$SHOTS"

MAIN_X=427 MAIN_Y=151       # the main window's client area
SET_X=525 SET_Y=321         # the settings dialog's
CODE_NAMES='iplable|iplabel|maclabel|mac|host|cname|lblRecv|lblSent|incommin|outgoin|Label[0-9]|s1|g1|noby|upby|downby|tby|support|ipa|sbm|padd|ipadd|sb|ds|dnss|br|bs|ib|ob|Image1|lblTitle|lblVersion'

# What a screen reader hears: "role<TAB>name" of every object shown.
read_aloud() { /usr/bin/python3 "$here/accessible.py" Corvane; }
# The names a screen reader says for the labels shown.
label_names() { read_aloud | awk -F'\t' '$1 == "label" { print $2 }'; }

# holds FILE WORD: the file is exactly the record of WORD.
holds() { cmp -s "$1" <(printf '"%s"\r\n' "$2"); }

settings_dialog() {
    right_click_icon
    choose_item 2 # Settings
    wait_until 5 window_named "Corvane Settings" || fail "the tray menu's Settings opened no dialog"
    window_named "Corvane Settings"
}

# choose_green_and_close: opens the settings dialog from the tray menu, picks
# "Green Lights" and closes it with Close, which saves both files.
choose_green_and_close() {
    local dialog; dialog=$(settings_dialog)
    click_at $((SET_X + 8 + 8 + 6)) $((SET_Y + 72 + 32 + 8)) # "Green Lights"
    click_at $((SET_X + 128 + 36)) $((SET_Y + 152 + 12)) # Close
    wait_until 5 window_gone "$dialog" || fail "Close did not hide the settings dialog"
}

# ---- Under a window manager ----

# The active window (the one with the focus) and the stacking order, bottom to
# top, as the window manager gives them, in decimal as xdotool names windows.
active_window() { printf '%d\n' "$(xprop -root _NET_ACTIVE_WINDOW | awk '{ print $NF }')"; }
stacking() {
    local w
    for w in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/^[^#]*#//; s/,/ /g'); do printf '%d\n' "$w"; done
}
# above A B: window A lies above window B.
above() { stacking | awk -v a="$1" -v b="$2" '$1 == a { ia = NR } $1 == b { ib = NR } END { exit !(ia > ib) }'; }
iconic() { xprop -id "$1" WM_STATE | grep -q 'window state: Iconic'; }
# in_front W [BELOW]: W is shown, not minimized, has the focus and lies above
# the window BELOW.
in_front() {
    ! iconic "$1" && ! window_gone "$1" && [ "$(active_window)" = "$1" ] && { [ -z "${2:-}" ] || above "$1" "$2"; }
}

# place_of W: "X Y WIDTH HEIGHT", the frame's visible upper-left (the
# client's place less the frame's extents) and the client's size.
place_of() {
    local cx cy cw ch left top
    read -r cx cy cw ch <<<"$(geometry "$1")"
    read -r left _ top _ <<<"$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
    echo "$((cx - left)) $((cy - top)) $cw $ch"
}
# placed W X Y WIDTH HEIGHT WHAT: the frame at X,Y around a client of that
# size (within a moment: the manager may still be moving it).
placed() {
    wait_until 2 test "$(place_of "$1")" = "$2 $3 $4 $5" ||
        fail "$6: frame and client at $(place_of "$1"), not at $2 $3 $4 $5 (x y width height)"
}
grown() { xprop -id "$1" _NET_WM_STATE | grep -Eq 'MAXIMIZED|FULLSCREEN'; }
not_grown() { ! grown "$1"; }

# fixed W WHAT: the window manager offers neither maximize nor resize, nor
# minimize or full screen (openbox keeps those two for every ordinary window
# and dialog, KWin minimize, whatever the window asks).
fixed() {
    local actions; actions=$(xprop -id "$1" _NET_WM_ALLOWED_ACTIONS)
    local unwanted='MAXIMIZE|RESIZE'
    case $WM in
    openbox) ;;
    kwin_x11) unwanted+='|FULLSCREEN' ;;
    *) unwanted+='|MINIMIZE|FULLSCREEN' ;;
    esac
    if grep -Eo "_NET_WM_ACTION_($unwanted)" <<<"$actions"; then fail "$2 can be changed as above under $WM"; fi
}

# minimized_by_force W: asks the manager to minimize W, as its key or menu
# would; fails when it is not, unless the manager refuses to minimize it.
minimized_by_force() {
    xdotool windowminimize "$1"
    wait_until 1 iconic "$1" && return 0
    case $WM in openbox | kwin_x11) fail "$WM did not minimize the window" ;; esac
    note "$WM keeps it up"
    return 1
}

window_manager_checks() {
    WM=$1
    need_tools wmctrl
    start_display
    start_session_bus
    start_window_manager "$WM"
    [ "$WM" = fluxbox ] || start_tray # fluxbox has a tray of its own
    start_corvane "$BIN"
    wait_until 15 window_named Corvane || fail "the main window was not mapped under $WM"
    main=$(window_named Corvane)
    wait_until 10 tray_icon || fail "no tray icon under $WM"
    placed "$main" 427 151 360 413 "the main window"
    fixed "$main" "the main window"
    note "$WM: asked to maximize it or to make it full screen, the main window stays as it is"
    local state
    for state in maximized_vert,maximized_horz fullscreen; do
        wmctrl -i -r "$main" -b add,$state # as the manager's window menu would
        wait_until 1 grown "$main" || true  # most managers refuse at once
        wait_until 3 not_grown "$main" || fail "the main window stays $state"
        placed "$main" 427 151 360 413 "the main window after $state"
    done
    local x y
    read -r x y _ _ <<<"$(geometry "$main")"
    local settings_button=$((x + 40 + 36))" "$((y + 384 + 12)) beside_dialogs=$((x + 352))" "$((y + 60))

    note "$WM: the settings dialog opens in front, stays there, and comes to the front again"
    click_at $settings_button
    wait_until 5 window_named "Corvane Settings" || fail "Settings opened no dialog"
    local dialog; dialog=$(window_named "Corvane Settings")
    wait_until 3 in_front "$dialog" "$main" || fail "the settings dialog did not open in front with the focus"
    placed "$dialog" 525 321 208 180 "the settings dialog"
    shot "$SHOTS/settings.png"
    click_at $beside_dialogs
    wait_until 3 test "$(active_window)" = "$main" || fail "a click did not give the main window the focus"
    above "$dialog" "$main" || fail "a click on the main window put it over the settings dialog"
    click_at $settings_button
    wait_until 3 in_front "$dialog" "$main" || fail "Settings again did not bring the dialog to the front"
    wmctrl -i -c "$dialog" # its close box
    wait_until 5 window_gone "$dialog" || fail "the settings dialog's close box did not close it"

    note "$WM: the about box opens in front, stays there, and comes to the front again"
    click_at $((x + 200 + 36)) $((y + 384 + 12)) # About
    wait_until 5 window_named "About Corvane" || fail "About opened no about box"
    local about; about=$(window_named "About Corvane")
    wait_until 3 in_front "$about" "$main" || fail "the about box did not open in front with the focus"
    placed "$about" 227 234 347 153 "the about box"
    click_at $beside_dialogs
    wait_until 3 test "$(active_window)" = "$main" || fail "a click did not give the main window the focus"
    above "$about" "$main" || fail "a click on the main window put it over the about box"
    click_at $((x + 200 + 36)) $((y + 384 + 12))
    wait_until 3 in_front "$about" "$main" || fail "About again did not bring the box to the front"
    read -r ax ay _ _ <<<"$(geometry "$about")"
    click_at $((ax + 256 + 42)) $((ay + 120 + 11)) # OK
    wait_until 5 window_gone "$about" || fail "OK did not close the about box"

    note "$WM: the details dialog stays in front of the main window, minimized or not"
    open_details "$x" "$y"
    local dlg; dlg=$(details_window)
    wait_until 3 in_front "$dlg" "$main" || fail "the details dialog did not open in front with the focus"
    placed "$dlg" 427 159 343 322 "the details dialog"
    fixed "$dlg" "the details dialog"
    click_at $((x + 10)) $((y + 405)) # the main window's lowest rows, beside its buttons
    wait_until 3 in_front "$dlg" "$main" || fail "a click on the main window left the details dialog behind or without the focus"
    shot "$SHOTS/details.png"
    if minimized_by_force "$dlg"; then
        if iconic "$main"; then
            # openbox minimizes a dialog's owner with it: the icon brings both back.
            double_click_icon
            wait_until 3 in_front "$dlg" "$main" || fail "a double-click did not bring the details dialog back in front"
        else
            click_at $((x + 64 + 36)) $((y + 144 + 12)) # Details... on the held-back main window
            wait_until 3 in_front "$dlg" "$main" || fail "Details... did not bring the minimized details dialog back in front"
            minimized_by_force "$dlg"
            click_at $((x + 10)) $((y + 405))
            wait_until 3 in_front "$dlg" "$main" || fail "a click on the main window did not bring the minimized details dialog back"
        fi
    fi
    local dx dy
    read -r dx dy _ _ <<<"$(geometry "$dlg")"
    click_at $((dx + 256 + 36)) $((dy + 288 + 12)) # Close
    wait_until 5 window_gone "$dlg" || fail "Close did not close the details dialog"
    # With the menu whole, its first item is Hide; held back, it would be Exit.
    right_click_icon
    choose_item 1
    wait_until 5 window_gone "$main" || fail "the tray menu's first item is not Hide after the details dialog's Close"
    double_click_icon
    wait_until 5 in_front "$main" || fail "a double-click did not show the main window in front"
    open_details "$x" "$y"
    dlg=$(details_window)
    wmctrl -i -c "$dlg"
    wait_until 5 window_gone "$dlg" || fail "the details dialog's close box did not close it"

    note "$WM: a minimized main window comes back on a double-click and on the tray menu's Show"
    if minimized_by_force "$main"; then
        double_click_icon
        wait_until 3 in_front "$main" || fail "a double-click on the icon did not bring the minimized main window back"
        minimized_by_force "$main"
        right_click_icon
        choose_item 1 # Show, as the window is out of sight
        wait_until 3 in_front "$main" || fail "the tray menu's Show did not bring the minimized main window back"
    fi
    placed "$main" 427 151 360 413 "the main window, back"
    shot "$SHOTS/main.png"

    note "$WM: the main window's close box ends the program"
    wmctrl -i -c "$main"
    wait_until 10 corvane_ended || fail "the close box did not end the program under $WM"
    wait_until 5 no_tray_icon || fail "the tray icon outlived the program"
    note "all checks under $WM passed; screenshots in $SHOTS"
}

case $PART in
dialogs | full-disk) ;;
openbox | mutter | fluxbox | kwin_x11)
    window_manager_checks "$PART"
    exit 0
    ;;
*) fail "no part named $PART" ;;
esac

if [ "$PART" = full-disk ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "SKIPPED: a full tmpfs needs root"
        exit 77
    fi
    start_display
    start_tray
    note "a full 1 MiB tmpfs: Close keeps the previous settings.ini"
    start_corvane_on_tmpfs "$BIN" 1m \
        "printf '\"Pink Lights\"\\r\\n' >settings.ini; dd if=/dev/zero of=fill bs=4k 2>/dev/null; true"
    ( : >"$CORVANE_DIR/probe" && echo x >"$CORVANE_DIR/probe" ) 2>/dev/null && fail "the tmpfs is not full"
    rm -f "$CORVANE_DIR/probe"
    wait_until 15 window_named Corvane || fail "the main window was not mapped"
    wait_until 10 tray_icon || fail "no tray icon"
    choose_green_and_close
    holds "$CORVANE_DIR/settings.ini" "Pink Lights" ||
        fail "settings.ini changed on a full disk: $(od -c "$CORVANE_DIR/settings.ini")"
    [ "$(ls "$CORVANE_DIR" | tr '\n' ' ')" = "corvane fill settings.ini " ] ||
        fail "files left on the full disk: $(ls "$CORVANE_DIR")"
    right_click_icon
    choose_item 4 # Exit
    wait_until 10 corvane_ended || fail "Exit did not end the program"
    note "the full-disk check passed"
    exit 0
fi

start_display
start_tray
start_accessibility_bus

note "labels over AT-SPI say what they show"
start_corvane "$BIN"
wait_until 15 window_named Corvane || fail "the main window was not mapped"
main=$(window_named Corvane)
wait_until 10 tray_icon || fail "no tray icon"
sleep 1.2 # a few ticks, so the counts are in place
wait_until 10 read_aloud || fail "the program is not on the accessibility bus"
read_aloud >"$SHOTS/main.atspi"
names=$(label_names)
for caption in "IP :" "MAC :" "Host Name :" "Incomming Bytes Per Second :" "Outgoing Bytes Per Second :"; do
    grep -qxF "$caption" <<<"$names" || fail "no label read as \"$caption\":"$'\n'"$names"
done
grep -Eqx '([0-9A-F]{2}-){5}[0-9A-F]{2}' <<<"$names" || fail "the MAC address is not read out:"$'\n'"$names"
grep -Eqx '([0-9]{1,3}\.){3}[0-9]{1,3}' <<<"$names" || fail "the IP address is not read out:"$'\n'"$names"
grep -Eqx '[0-9.,]+ kbps' <<<"$names" || fail "the rates are not read out:"$'\n'"$names"
if cut -f2 "$SHOTS/main.atspi" | grep -Ex "$CODE_NAMES"; then fail "code names read out (above)"; fi
grep -qxF "$(printf 'image\tSupport')" "$SHOTS/main.atspi" || fail "the Support tab picture has no description"

note "details dialog: its labels over AT-SPI; the main window waits; the tray menu offers Exit alone"
open_details "$MAIN_X" "$MAIN_Y"
dlg=$(details_window)
names=$(label_names)
grep -qxF "Physical Address" <<<"$names" && grep -qxF "DNS Server" <<<"$names" ||
    fail "the details dialog's captions are not read out:"$'\n'"$names"
if grep -Ex "$CODE_NAMES" <<<"$names"; then fail "code names read out in the details dialog (above)"; fi
click_at $((MAIN_X + 280 + 36)) $((MAIN_Y + 384 + 12)) # the main window's Exit button
sleep 1
corvane_ended && fail "the main window's Exit button answered while the details dialog was open"
icon=$(tray_icon) || fail "no tray icon"
read -r ix iy iw ih <<<"$(geometry "$icon")"
xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 3
wait_until 5 other_window "$main" "$dlg" "$icon" || fail "no tray menu while the details dialog is open"
MENU=$(other_window "$main" "$dlg" "$icon")
shot "$SHOTS/tray-menu-over-details.png"
# Keyboard moves skip greyed items: with Exit the only one enabled, the first
# Down lands on it.
choose_item 1
wait_until 10 corvane_ended || fail "Exit from the tray menu over the details dialog did not end the program"
wait_until 5 no_tray_icon || fail "the tray icon outlived the program"

note "settings dialog: Tab and typing reach no stored word"
start_corvane "$BIN"
wait_until 15 window_named Corvane || fail "the main window did not come back"
wait_until 10 tray_icon || fail "no tray icon"
dialog=$(settings_dialog)
# focused NAME: the object with the keyboard focus is read out as NAME.
focused_name() { /usr/bin/python3 "$here/accessible.py" Corvane --focused | cut -f2; }
focused() { [ "$(focused_name)" = "$1" ]; }
xdotool windowfocus --sync "$dialog"
wait_until 5 focused Close || fail "the focus is on \"$(focused_name)\", not on Close, when the dialog opens"
# Each stop of the keyboard, as a screen reader hears it; Z and z typed at each.
stops=("Pink Lights" "Blue Lights (Default)" "Green Lights" "Use System Tray Icon  (Default)" "Use Bar" "Close")
for stop in "${stops[@]}"; do
    xdotool key --delay 50 Z z Tab
    wait_until 3 focused "$stop" ||
        fail "Tab went to \"$(focused_name)\", not \"$stop\""
done
click_at $((SET_X + 128 + 36)) $((SET_Y + 152 + 12)) # Close
wait_until 5 test -s "$E2E_WORK/settings.ini" || fail "Close wrote no settings.ini"
holds "$E2E_WORK/settings.ini" "Blue Lights" ||
    fail "typing reached settings.ini: $(od -c "$E2E_WORK/settings.ini")"
holds "$E2E_WORK/config.ini" "Use System Tray Icon" ||
    fail "typing reached config.ini: $(od -c "$E2E_WORK/config.ini")"

note "settings dialog: the options are radio buttons; toggling Pink Lights over AT-SPI is taken as a click"
dialog=$(settings_dialog)
options=$(read_aloud | awk -F'\t' '$1 == "radio button" { print $2 }' | paste -sd, -)
[ "$options" = "Use System Tray Icon  (Default),Use Bar,Blue Lights (Default),Green Lights,Pink Lights" ] ||
    fail "the radio buttons read out are: $options"$'\n'"$(read_aloud)"
/usr/bin/python3 "$here/accessible.py" Corvane --do "Pink Lights" toggle
read -r ix iy iw ih <<<"$(geometry "$(tray_icon)")"
# pink_pixels: how many pixels of the icon are lit pink, with traffic going.
pink_pixels() {
    datagrams 20 127.0.0.1 0.05
    shot "$E2E_WORK/pink.png"
    convert "$E2E_WORK/pink.png" -crop "${iw}x$ih+$ix+$iy" +repage -fuzz 8% -fill black +opaque "rgb(255,0,255)" \
        -fill white -opaque "rgb(255,0,255)" -format '%[fx:round(mean*w*h)]' info:
}
wait_until 5 test "$(pink_pixels)" -ge 10 || fail "the icon did not turn pink"
click_at $((SET_X + 128 + 36)) $((SET_Y + 152 + 12)) # Close
wait_until 5 window_gone "$dialog" || fail "Close did not hide the settings dialog"
holds "$E2E_WORK/settings.ini" "Pink Lights" || fail "Close did not store Pink Lights: $(od -c "$E2E_WORK/settings.ini")"
right_click_icon
choose_item 4 # Exit
wait_until 10 corvane_ended || fail "Exit did not end the program"

note "FIFOs in place of both settings files: start-up goes on, Close leaves them alone"
rm -f "$E2E_WORK/settings.ini" "$E2E_WORK/config.ini"
mkfifo "$E2E_WORK/settings.ini" "$E2E_WORK/config.ini"
start_corvane "$BIN"
wait_until 10 window_named Corvane || fail "the main window did not appear with FIFOs as settings files"
wait_until 10 tray_icon || fail "no tray icon"
choose_green_and_close
[ -p "$E2E_WORK/settings.ini" ] && [ -p "$E2E_WORK/config.ini" ] || fail "a FIFO was replaced"
[ -z "$(find "$E2E_WORK" -maxdepth 1 -name '*.ini.*')" ] || fail "temporaries left: $(ls "$E2E_WORK")"
right_click_icon
choose_item 4 # Exit
wait_until 10 corvane_ended || fail "Exit did not end the program"

note "all dialog checks passed; screenshots in $SHOTS"
