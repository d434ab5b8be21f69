# Sourced by scripts/run and scripts/screenshots (after desktop.sh): Vormelo with three demo
# windows in two projects on the private desktop, driven from outside with the X tools.
#
#   demo_write_settings       three projects; xterm windows go to "Development", xlogo to
#                             "Design", which is active at start
#   demo_open_windows         two xterms and an xlogo; ids in demo_terminals, demo_logo
#   demo_start_vormelo BIN    starts Vormelo (log: $desktop_folder/vormelo.log), waits for the
#                             board and the first scan; the board's id is in demo_board
#   demo_switch_to_development  Ctrl+Alt+2, then waits until the windows have followed
#   demo_tray_menu_choose N   right click on the tray icon, then the Nth item by keyboard
#   demo_wait_for_window TITLE  waits until a window of that exact title is shown; id in
#                             demo_window
#   demo_vormelo_windows      Vormelo's shown windows, menus excluded
#   demo_wait_new_window BEFORE  waits for a shown window of Vormelo not in BEFORE; id in
#                             demo_window
#   demo_click_board DX DY    left click at DX, DY from the board's top left (negative: from
#                             its right or bottom edge)
#   demo_wait_still           waits until two screen grabs in a row are identical (animations over)
#   demo_quit_vormelo         SIGTERM, waits for the exit, checks that every window came back

demo_personal="6B1F3A52-8C2D-4E7A-9F10-2B3C4D5E6F01"
demo_development="6B1F3A52-8C2D-4E7A-9F10-2B3C4D5E6F02"
demo_design="6B1F3A52-8C2D-4E7A-9F10-2B3C4D5E6F03"
demo_terminals=()
demo_logo=""
demo_board=""
demo_window=""
demo_vormelo_pid=""

demo_settings_file() {
    echo "$XDG_DATA_HOME/vormelo/settings.json"
}

demo_write_settings() {
    mkdir -p -m 0700 "$XDG_DATA_HOME/vormelo"
    # xterm is found through its desktop entry (debian-xterm); xlogo has none and is named by its
    # WM_CLASS class.
    cat >"$(demo_settings_file)" <<EOF
{
  "version": 1,
  "projects": [
    {"id": "$demo_personal", "name": "Personal", "symbol": "house", "layout": "freeform", "mainRatio": 0.6},
    {"id": "$demo_development", "name": "Development", "symbol": "hammer", "layout": "mainAndStack", "mainRatio": 0.6},
    {"id": "$demo_design", "name": "Design", "symbol": "paintbrush", "layout": "focus", "mainRatio": 0.6}
  ],
  "activeProjectID": "$demo_design",
  "appRules": {"debian-xterm": "$demo_development", "XLogo": "$demo_design"},
  "settings": {"gap": 10, "ridividazaEnabled": true, "autoAssignNewWindows": true,
               "seamResizingEnabled": true, "projectSwipeEnabled": false,
               "projectSwipeReversed": false, "projectSwipeThreshold": 0.12},
  "windows": []
}
EOF
    chmod 0600 "$(demo_settings_file)"
}

demo_open_windows() {
    local root
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
    demo_terminals=()
    desktop_open_window xterm -T "vormelo: git log" -geometry 90x30+80+120 \
        -e sh -c "git -C '$root' --no-pager log --oneline -n 40 2>/dev/null; exec cat" || return 1
    demo_terminals+=("$desktop_last_window")
    desktop_open_window xterm -T "notes.txt" -geometry 80x24+700+300 \
        -e sh -c "printf 'Vormelo demo\n\nCtrl+Alt+1-3 switch projects.\n'; exec cat" || return 1
    demo_terminals+=("$desktop_last_window")
    desktop_open_window xlogo -render -geometry 360x360+1200+200 || return 1
    demo_logo="$desktop_last_window"
}

# The visible window whose name is exactly $1, in demo_window.
demo_find_window() {
    demo_window="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)"
    [[ -n "$demo_window" ]]
}

demo_wait_for_window() {
    if ! desktop_wait 15 demo_find_window "$1"; then
        echo "the window \"$1\" did not appear" >&2
        return 1
    fi
}

demo_saved_window_count() {
    local file
    file="$(demo_settings_file)"
    [[ -f "$file" ]] || { echo 0; return; }
    grep -c '"bundleID"' "$file" || true
}

demo_tracks_windows() {
    (($(demo_saved_window_count) >= $1))
}

demo_log_has() {
    grep -qF "$1" "$desktop_folder/vormelo.log"
}

demo_start_vormelo() {
    desktop_spawn vormelo "$1"
    demo_vormelo_pid="$desktop_last_pid"
    if ! desktop_wait 20 demo_log_has "Vormelo UI board shown visible=1"; then
        echo "Vormelo did not show its board; see $desktop_folder/vormelo.log" >&2
        return 1
    fi
    demo_wait_for_window "Vormelo Projects" || return 1
    demo_board="$demo_window"
    if [[ -n "${2:-}" ]] && ! desktop_wait 20 demo_tracks_windows "$2"; then
        echo "Vormelo did not find the $2 demo windows; see $desktop_folder/vormelo.log" >&2
        return 1
    fi
}

demo_wm_state() {
    xprop -id "$1" WM_STATE 2>/dev/null | awk '/window state:/ {print $NF}'
}

demo_development_shown() {
    [[ "$(demo_wm_state "$demo_logo")" == Iconic ]] || return 1
    local window
    for window in "${demo_terminals[@]}"; do
        [[ "$(demo_wm_state "$window")" == Normal ]] || return 1
    done
}

demo_switch_to_development() {
    xdotool key ctrl+alt+2
    if ! desktop_wait 15 demo_development_shown; then
        echo "Ctrl+Alt+2 did not show the Development windows; see $desktop_folder/vormelo.log" >&2
        return 1
    fi
}

# The tray icon: Vormelo's window inside trayer's frame; its centre in tray_x, tray_y.
demo_find_tray_icon() {
    local tray window
    for window in $(desktop_client_list); do
        xprop -id "$window" WM_CLASS 2>/dev/null | grep -q '"trayer"' && tray="$window"
    done
    [[ -n "${tray:-}" ]] || return 1
    desktop_frame "$tray" || return 1
    local left=$frame_x top=$frame_y right=$((frame_x + frame_width)) bottom=$((frame_y + frame_height))
    for window in $(xdotool search --pid "$demo_vormelo_pid" 2>/dev/null); do
        desktop_frame "$window" 2>/dev/null || continue
        if ((frame_x >= left && frame_y >= top && frame_x + frame_width <= right &&
            frame_y + frame_height <= bottom && frame_width > 1)); then
            tray_x=$((frame_x + frame_width / 2)) tray_y=$((frame_y + frame_height / 2))
            return 0
        fi
    done
    return 1
}

demo_popup_shown() {
    # Qt's menus are override-redirect windows of the program, mapped while open; so are the tray
    # icon, which is left out by its size, and its tool tip, left out by its window type.
    local window
    for window in $(xdotool search --onlyvisible --pid "$demo_vormelo_pid" 2>/dev/null); do
        desktop_frame "$window" 2>/dev/null || continue
        ((frame_width > 64)) || continue
        xprop -id "$window" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_TOOLTIP &&
            continue
        xwininfo -id "$window" 2>/dev/null | grep -q 'Override Redirect State: yes' && return 0
    done
    return 1
}

demo_tray_menu_choose() {
    local item="$1" i
    if ! desktop_wait 15 demo_find_tray_icon; then
        echo "no Vormelo icon in the tray" >&2
        return 1
    fi
    xdotool mousemove "$tray_x" "$tray_y" click 3
    if ! desktop_wait 10 demo_popup_shown; then
        echo "the tray menu did not open" >&2
        return 1
    fi
    for ((i = 0; i < item; i++)); do
        xdotool key Down
    done
    xdotool key Return
}

demo_vormelo_windows() {
    local window
    for window in $(xdotool search --onlyvisible --pid "$demo_vormelo_pid" 2>/dev/null); do
        xwininfo -id "$window" 2>/dev/null | grep -q 'Override Redirect State: no' && echo "$window"
    done
}

demo_find_new_window() {
    local window
    for window in $(demo_vormelo_windows); do
        if ! grep -qx "$window" <<<"$1"; then
            demo_window="$window"
            return 0
        fi
    done
    return 1
}

demo_wait_new_window() {
    if ! desktop_wait 15 demo_find_new_window "$1"; then
        echo "no new window of Vormelo appeared" >&2
        return 1
    fi
}

demo_click_board() {
    local dx="$1" dy="$2"
    desktop_frame "$demo_board" || return 1
    ((dx < 0)) && dx=$((frame_width + dx))
    ((dy < 0)) && dy=$((frame_height + dy))
    xdotool mousemove $((frame_x + dx)) $((frame_y + dy)) click 1
}

demo_screen_hash() {
    xwd -root -silent | md5sum
}

demo_screen_still() {
    local first second
    first="$(demo_screen_hash)"
    second="$(demo_screen_hash)"
    [[ "$first" == "$second" ]]
}

demo_wait_still() {
    desktop_wait 10 demo_screen_still || echo "the screen kept changing; taking it as it is" >&2
}

demo_all_windows_normal() {
    local window
    for window in "${demo_terminals[@]}" "$demo_logo"; do
        [[ -z "$window" || "$(demo_wm_state "$window")" == Normal ]] || return 1
    done
}

demo_vormelo_ended() {
    ! kill -0 "$demo_vormelo_pid" 2>/dev/null
}

demo_quit_vormelo() {
    kill -TERM "$demo_vormelo_pid" 2>/dev/null || true
    if ! desktop_wait 15 demo_vormelo_ended; then
        echo "Vormelo did not quit" >&2
        return 1
    fi
    if ! demo_all_windows_normal; then
        echo "a window stayed hidden after Vormelo quit" >&2
        return 1
    fi
}
