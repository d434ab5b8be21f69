# Sourced by scripts/wm-matrix (after desktop.sh, demo.sh and wm-matrix-desktop.sh): one run of
# the end-to-end scenario beside the window manager that runs on the private display.
#
#   wm_matrix_scenario BINARY RESULTS ROW  runs every aspect and appends one line per aspect to
#                                      RESULTS: "aspect<TAB>PASS|FAIL|n.a.<TAB>what was seen";
#                                      a session ROW adds the tray aspects (wm-matrix-tray.sh),
#                                      and two displays replace "tile" by "displays"
#
# The settings are demo.sh's (xterm → Development, xlogo → Design) with Personal active at start,
# so that Control+Alt+3, 1 and 2 each change what is shown.

wm_matrix_terminals=()
wm_matrix_logo=""
wm_matrix_results=""
wm_matrix_vormelo_pid=""
wm_matrix_binary=""

# Appends one aspect's outcome to the results file.
wm_matrix_result() {
    printf '%s\t%s\t%s\n' "$1" "$2" "${3:-}" >>"$wm_matrix_results"
}

# The three windows' states as "one=… two=… logo=…", for the notes.
wm_matrix_states() {
    echo "one=$(wm_matrix_state "${wm_matrix_terminals[0]}") two=$(wm_matrix_state \
        "${wm_matrix_terminals[1]}") logo=$(wm_matrix_state "$wm_matrix_logo")"
}

# True when the xterms are in state $1 and the xlogo in state $2.
wm_matrix_states_are() {
    local window
    for window in "${wm_matrix_terminals[@]}"; do
        [[ "$(wm_matrix_state "$window")" == "$1" ]] || return 1
    done
    [[ "$(wm_matrix_state "$wm_matrix_logo")" == "$2" ]]
}

# True when Vormelo's log holds the fixed string $1.
wm_matrix_log_has() {
    grep -qF "$1" "$desktop_folder/vormelo.log" 2>/dev/null
}

# True once the run started last has shown its board (it has finished launching, shortcuts
# included).
wm_matrix_launched() {
    sed -n '/^--- start/h; /^--- start/!H; ${x;p}' "$desktop_folder/vormelo.log" |
        grep -q 'Vormelo UI board shown'
}

# Starts Vormelo and waits up to 20 s until it has launched; its standard error (where it also
# logs) goes to $desktop_folder/vormelo.log.
wm_matrix_start_vormelo() {
    echo "--- start $(date +%T)" >>"$desktop_folder/vormelo.log"
    desktop_spawn vormelo "$wm_matrix_binary" </dev/null
    wm_matrix_vormelo_pid="$desktop_last_pid"
    desktop_wait 20 wm_matrix_launched
}

# True once Vormelo's process has ended.
wm_matrix_vormelo_ended() {
    ! kill -0 "$wm_matrix_vormelo_pid" 2>/dev/null
}

# Sends SIG to Vormelo and waits up to 15 s for it to end.
wm_matrix_stop_vormelo() {
    kill -"$1" "$wm_matrix_vormelo_pid" 2>/dev/null || true
    desktop_wait 15 wm_matrix_vormelo_ended || return 1
    wait "$wm_matrix_vormelo_pid" 2>/dev/null || true
}

# True when the settings file says that Vormelo hid at least one window.
wm_matrix_saved_a_hidden_window() {
    grep -q '"minimizedByManager": *true' "$(demo_settings_file)" 2>/dev/null
}

# The settings file's modification time in nanoseconds (0 when there is none).
wm_matrix_settings_time() {
    stat -c %.9Y "$(demo_settings_file)" 2>/dev/null || echo 0
}

# True once the settings file was written after time $1.
wm_matrix_settings_written_since() {
    [[ "$(wm_matrix_settings_time)" != "$1" ]]
}

# Sends a key chord with xdotool.
wm_matrix_press() {
    xdotool key --clearmodifiers "$1"
}

# Demo settings with Personal active at start.
wm_matrix_write_settings() {
    demo_write_settings
    sed -i "s/\"activeProjectID\": \"$demo_design\"/\"activeProjectID\": \"$demo_personal\"/" \
        "$(demo_settings_file)"
}

# Opens the two xterms and the xlogo the rules assign.
wm_matrix_open_windows() {
    wm_matrix_terminals=()
    wm_matrix_open one xterm -T one -geometry 80x24+60+80 || return 1
    wm_matrix_terminals+=("$wm_matrix_last_window")
    wm_matrix_open two xterm -T two -geometry 80x24+600+300 || return 1
    wm_matrix_terminals+=("$wm_matrix_last_window")
    wm_matrix_open logo xlogo -title logo -geometry 300x300+1200+200 || return 1
    wm_matrix_logo="$wm_matrix_last_window"
}

# Aspect "detected": the window manager names itself on the root, says it keeps the client list,
# and Vormelo did not report missing window access.
wm_matrix_check_detected() {
    local notes=()
    ((wm_matrix_wm_ewmh)) || notes+=("no _NET_SUPPORTING_WM_CHECK naming itself")
    xprop -root _NET_SUPPORTED 2>/dev/null | grep -q '_NET_CLIENT_LIST\b' ||
        notes+=("_NET_CLIENT_LIST not in _NET_SUPPORTED")
    wm_matrix_log_has "No EWMH window manager answers" &&
        notes+=("log: No EWMH window manager answers")
    wm_matrix_log_has "Window access needed" && notes+=("log: Window access needed")
    if ((${#notes[@]} == 0)); then
        wm_matrix_result detected PASS
    else
        wm_matrix_result detected FAIL "$(IFS=';'; echo "${notes[*]}")"
    fi
}

# Aspect "scan": the settings file lists the three windows within 20 s.
wm_matrix_check_scan() {
    if desktop_wait 20 demo_tracks_windows 3; then
        wm_matrix_result scan PASS
        return 0
    fi
    wm_matrix_result scan FAIL "settings file lists $(demo_saved_window_count) windows after 20 s"
    return 1
}

# Aspect "shortcuts": no key chord was reported as taken by another program (then
# wm_matrix_keys_free is 1).
wm_matrix_keys_free=1
wm_matrix_check_shortcuts() {
    local taken
    taken="$(grep -o '[^ ]* is already used by another app' "$desktop_folder/vormelo.log" |
        sort -u | awk '{printf "%s%s", sep, $1; sep=","}' || true)"
    if [[ -z "$taken" ]]; then
        wm_matrix_keys_free=1
        wm_matrix_result shortcuts PASS
    else
        wm_matrix_keys_free=0
        wm_matrix_result shortcuts FAIL "taken by another app: $taken"
    fi
}

# Presses CHORD and waits up to 10 s until the xterms are in state $2 and the xlogo in $3; the
# note of a failure is left in wm_matrix_note.
wm_matrix_switch() {
    wm_matrix_press "$1"
    if desktop_wait 10 wm_matrix_states_are "$2" "$3"; then
        return 0
    fi
    wm_matrix_note="after $1: $(wm_matrix_states) (wanted xterms $2, logo $3)"
    return 1
}

# What Vormelo says when the window manager will not do what a cell measures. Such a cell is
# n.a. only when the script finds the same on its own; otherwise the message is a false alarm and
# the cell fails.
wm_matrix_says_cannot_minimise="The window manager cannot minimise windows of"
wm_matrix_says_lays_out="The window manager lays out windows itself"

# True when window $1 is in state $2.
wm_matrix_window_in_state() {
    [[ "$(wm_matrix_state "$1")" == "$2" ]]
}

# True when the window manager leaves the first xterm Normal for 5 s after an ICCCM iconify
# request, and for 5 s more after EWMH _NET_WM_STATE add _NET_WM_STATE_HIDDEN (bspwm and
# spectrwm hide a window only that way); an xterm it does minimise either way is brought back.
wm_matrix_really_cannot_minimise() {
    local window="${wm_matrix_terminals[0]}"
    wm_matrix_window_in_state "$window" Normal || return 1
    xdotool windowminimize "$window" 2>/dev/null || true
    if desktop_wait 5 wm_matrix_window_in_state "$window" Iconic; then
        wmctrl -i -a "$window" 2>/dev/null || true
        return 1
    fi
    wmctrl -i -r "$window" -b add,hidden 2>/dev/null || true
    if desktop_wait 5 wm_matrix_window_in_state "$window" Iconic; then
        wmctrl -i -r "$window" -b remove,hidden 2>/dev/null || true
        return 1
    fi
    return 0
}

# The absolute left edge of window $1's client area.
wm_matrix_client_x() {
    xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {print $NF}'
}

# True when the first xterm's client area starts within 40 px of x = $1.
wm_matrix_client_near_x() {
    local x
    x="$(wm_matrix_client_x "${wm_matrix_terminals[0]}")"
    [[ -n "$x" ]] && ((${x#-} - $1 <= 40 && $1 - ${x#-} <= 40))
}

# True when the window manager keeps the first xterm where it is for 3 s after a configure
# request that moves it 200 px sideways.
wm_matrix_really_lays_out() {
    local window="${wm_matrix_terminals[0]}" x goal
    x="$(wm_matrix_client_x "$window")"
    [[ -n "$x" ]] || return 1
    goal=$((x > 600 ? x - 200 : x + 200))
    xdotool windowmove "$window" "$goal" 100 2>/dev/null || true
    ! desktop_wait 3 wm_matrix_client_near_x "$goal"
}

# For a failed hide or show: n.a. when Vormelo said that the window manager cannot minimise and
# it really cannot, else FAIL. $1: the aspect.
wm_matrix_unhidden_result() {
    if wm_matrix_log_has "$wm_matrix_says_cannot_minimise"; then
        if wm_matrix_really_cannot_minimise; then
            wm_matrix_result "$1" n.a. "the window manager cannot minimise (checked); Vormelo says so"
            return
        fi
        wm_matrix_note+="; Vormelo says the window manager cannot minimise, yet it minimised an xterm"
    fi
    wm_matrix_result "$1" FAIL "$wm_matrix_note"
}

# Aspect "hide": Control+Alt+3 shows only the xlogo, Control+Alt+1 (Personal) hides all three.
wm_matrix_check_hide() {
    if ! wm_matrix_switch ctrl+alt+3 Iconic Normal; then
        wm_matrix_unhidden_result hide
    elif ! wm_matrix_switch ctrl+alt+1 Iconic Iconic; then
        wm_matrix_unhidden_result hide
    else
        wm_matrix_result hide PASS
    fi
}

# Aspect "show": Control+Alt+2 shows the xterms and hides the xlogo.
wm_matrix_check_show() {
    if wm_matrix_switch ctrl+alt+2 Normal Iconic; then
        wm_matrix_result show PASS
        return 0
    fi
    wm_matrix_unhidden_result show
    return 1
}

# The planned main-and-stack frames (gap 10, ratio 0.6) of the work area, as Vormelo plans them:
# main_*, stack_* (whole pixels).
wm_matrix_plan() {
    local g=10
    read -r main_x main_y main_w main_h stack_x stack_w < <(awk -v x="$work_x" -v y="$work_y" \
        -v w="$work_width" -v h="$work_height" -v g="$g" 'BEGIN {
            ix = x + g; iy = y + g; iw = w - 2 * g; ih = h - 2 * g
            xm = ix + 0.6 * (iw - g)
            printf "%d %d %d %d %d %d\n", ix, iy, xm - ix, ih, xm + g, ix + iw - (xm + g)
        }')
}

# True when frame_* lies within TOLERANCE px of the rectangle X Y W H on every edge; the
# differences (left, top, right, bottom) are in frame_off.
wm_matrix_frame_near() {
    local x="$1" y="$2" w="$3" h="$4" tolerance=20 dl dt dr db
    dl=$((frame_x - x)) dt=$((frame_y - y))
    dr=$((frame_x + frame_width - x - w)) db=$((frame_y + frame_height - y - h))
    frame_off="$dl,$dt,$dr,$db"
    ((${dl#-} <= tolerance && ${dt#-} <= tolerance && ${dr#-} <= tolerance &&
        ${db#-} <= tolerance))
}

# True when the xterms' outer frames are the planned ones (the left one the main window) and lie
# inside the work area; wm_matrix_note describes what is there.
wm_matrix_tiled() {
    local a b ax ay aw ah first second ok=0 source
    wm_matrix_work_area
    wm_matrix_plan
    wm_matrix_outer_frame "${wm_matrix_terminals[0]}" || return 1
    ax=$frame_x ay=$frame_y aw=$frame_width ah=$frame_height source="$frame_source"
    wm_matrix_outer_frame "${wm_matrix_terminals[1]}" || return 1
    if ((ax > frame_x)); then
        first="$frame_x $frame_y $frame_width $frame_height" second="$ax $ay $aw $ah"
    else
        first="$ax $ay $aw $ah" second="$frame_x $frame_y $frame_width $frame_height"
    fi
    wm_matrix_note="work area $work_x,$work_y ${work_width}x$work_height ($work_source);"
    wm_matrix_note+=" planned main $main_x,$main_y ${main_w}x$main_h stack $stack_x,$main_y"
    wm_matrix_note+=" ${stack_w}x$main_h; frames ($source)"
    read -r frame_x frame_y frame_width frame_height <<<"$first"
    wm_matrix_note+=" main $frame_x,$frame_y ${frame_width}x$frame_height"
    wm_matrix_frame_near "$main_x" "$main_y" "$main_w" "$main_h" || ok=1
    wm_matrix_note+=" [off l,t,r,b $frame_off]"
    wm_matrix_inside_work_area || ok=1
    read -r frame_x frame_y frame_width frame_height <<<"$second"
    wm_matrix_note+=" stack $frame_x,$frame_y ${frame_width}x$frame_height"
    wm_matrix_frame_near "$stack_x" "$main_y" "$stack_w" "$main_h" || ok=1
    wm_matrix_note+=" [off $frame_off]"
    wm_matrix_inside_work_area || ok=1
    return $ok
}

# True when frame_* lies inside the work area.
wm_matrix_inside_work_area() {
    ((frame_x >= work_x && frame_y >= work_y && frame_x + frame_width <= work_x + work_width &&
        frame_y + frame_height <= work_y + work_height))
}

# True when the xterms stand as planned, or Vormelo has said that the window manager lays out
# windows itself (it finds out during the switch's moves).
wm_matrix_tiled_or_told() {
    wm_matrix_log_has "$wm_matrix_says_lays_out" || wm_matrix_tiled
}

# Aspect "tile": within 10 s the xterms stand side by side as planned; n.a. where Vormelo says
# that the window manager lays out windows itself, and it does.
wm_matrix_check_tile() {
    desktop_wait 10 wm_matrix_tiled_or_told || true
    if wm_matrix_log_has "$wm_matrix_says_lays_out"; then
        if wm_matrix_really_lays_out; then
            wm_matrix_result tile n.a. "the window manager lays out windows itself (checked); Vormelo says so"
            return
        fi
        wm_matrix_tiled || true
        wm_matrix_result tile FAIL "Vormelo says the window manager lays out windows, yet it moved an xterm; $wm_matrix_note"
        return
    fi
    # A window manager that allows neither moving nor resizing (matchbox shows one window at a
    # time over the whole screen) keeps the windows where it puts them; Vormelo leaves such
    # windows as they are, as it does fixed-size ones.
    local actions
    actions="$(xprop -id "${wm_matrix_terminals[0]}" _NET_WM_ALLOWED_ACTIONS 2>/dev/null || true)"
    if [[ "$actions" == *"_NET_WM_ACTION_CLOSE"* && "$actions" != *"_NET_WM_ACTION_MOVE"* &&
        "$actions" != *"_NET_WM_ACTION_RESIZE"* ]]; then
        wm_matrix_result tile n.a. "the window manager allows the xterms neither moving nor resizing"
        return
    fi
    if desktop_wait 10 wm_matrix_tiled; then
        wm_matrix_tiled || true
        wm_matrix_result tile PASS "$wm_matrix_note"
        return
    fi
    wm_matrix_tiled || true
    wm_matrix_result tile FAIL "$wm_matrix_note"
}

# True when at least one of the three windows is minimised.
wm_matrix_some_hidden() {
    [[ "$(wm_matrix_states)" == *Iconic* ]]
}

# Aspect "restore": SIGTERM brings every window back; then, with Design active (Personal where
# the window manager holds the keys: it hides all three), a SIGKILL, a new start and its SIGTERM
# bring back what the killed run hid.
wm_matrix_check_restore() {
    if ! wm_matrix_stop_vormelo TERM; then
        wm_matrix_result restore FAIL "did not quit within 15 s of SIGTERM"
        return
    fi
    if ! desktop_wait 10 wm_matrix_states_are Normal Normal; then
        wm_matrix_result restore FAIL "after SIGTERM: $(wm_matrix_states)"
        return
    fi
    local crash="" before hidden
    wm_matrix_start_vormelo || crash="(second run never showed its board) "
    # It starts in the project active at the quit and hides the others' windows first; where it
    # hides nothing (the hide cell says why) there is nothing for a crash to leave hidden.
    if ! desktop_wait 10 wm_matrix_some_hidden; then
        wm_matrix_result restore n.a. "SIGTERM left all Normal; Vormelo hides nothing here"
        return
    fi
    if ((wm_matrix_keys_free)) && ! wm_matrix_switch ctrl+alt+3 Iconic Normal; then
        crash+="(ctrl+alt+3 did not hide the xterms: $wm_matrix_note) "
    fi
    if ! desktop_wait 10 wm_matrix_saved_a_hidden_window; then
        wm_matrix_result restore FAIL "${crash}second run saved no hidden window: $(wm_matrix_states)"
        return
    fi
    wm_matrix_stop_vormelo KILL || true
    hidden="$(wm_matrix_states)"
    before="$(wm_matrix_settings_time)"
    wm_matrix_start_vormelo || true
    # Its first save of the scanned windows: it has taken over what the killed run hid.
    if ! desktop_wait 20 wm_matrix_settings_written_since "$before"; then
        wm_matrix_result restore FAIL "${crash}the run after SIGKILL never saved its scan"
        return
    fi
    if ! wm_matrix_stop_vormelo TERM; then
        wm_matrix_result restore FAIL "${crash}run after SIGKILL did not quit within 15 s"
        return
    fi
    if ! desktop_wait 10 wm_matrix_states_are Normal Normal; then
        wm_matrix_result restore FAIL \
            "${crash}after SIGKILL ($hidden), restart and SIGTERM: $(wm_matrix_states)"
        return
    fi
    if [[ -n "$crash" ]]; then
        wm_matrix_result restore FAIL "${crash}the rest passed (SIGKILL with $hidden)"
    else
        wm_matrix_result restore PASS "SIGKILL with $hidden"
    fi
}

# The active window the root names, in hexadecimal (xfwm4 writes a second, empty value after it).
wm_matrix_active() {
    xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p'
}

# True when the root names window $1 (decimal, as xdotool gives it) as the active one.
wm_matrix_active_is() {
    [[ "$(wm_matrix_active)" == "$(printf '0x%x' "$1")" ]]
}

# True when window $1 stays the active one for about a second: a window restored after it and
# activated by the window manager would take the focus within that time.
wm_matrix_stays_active() {
    local i
    for i in 1 2 3 4 5 6 7 8 9 10; do
        wm_matrix_active_is "$1" || return 1
        sleep 0.1
    done
}

# Has the running Vormelo focus xterm $1 as a click on its board row does (`vormelo focus`): the
# xterms must be shown and the xlogo hidden, and the xterm must become and stay the active window,
# each within 10 s.
wm_matrix_focus() {
    local window="$1" output
    if ! output="$("$wm_matrix_binary" focus "$window" 2>&1)"; then
        wm_matrix_note="vormelo focus failed: $output"
        return 1
    fi
    if ! desktop_wait 10 wm_matrix_states_are Normal Iconic; then
        wm_matrix_note="states after focus: $(wm_matrix_states)"
        return 1
    fi
    if ! desktop_wait 10 wm_matrix_active_is "$window" || ! wm_matrix_stays_active "$window"; then
        wm_matrix_note="active: $(wm_matrix_active) ($(xprop -id "$(wm_matrix_active)" WM_CLASS 2>/dev/null | sed 's/.*= //')), wanted $(printf '0x%x' "$window") ($(wm_matrix_states))"
        return 1
    fi
}

# Has the running Vormelo show Design (`vormelo switch`), where only the xlogo is shown.
wm_matrix_show_design() {
    local output
    if ! output="$("$wm_matrix_binary" switch Design 2>&1)"; then
        wm_matrix_note="vormelo switch Design failed: $output"
        return 1
    fi
    desktop_wait 10 wm_matrix_states_are Iconic Normal ||
        { wm_matrix_note="states after switching to Design: $(wm_matrix_states)"; return 1; }
}

# Aspect "activate": from Design, each xterm in turn, as a click on its board row does; the
# other xterm, restored with it, must not take the focus from it. (The xlogo takes no keyboard
# input, so window managers leave it unfocused.)
wm_matrix_check_activate() {
    local terminal name
    if wm_matrix_log_has "The window manager cannot minimise windows of"; then
        wm_matrix_result activate n.a. "Vormelo leaves the windows out: they cannot be minimised"
        return
    fi
    # Every change of the active window, with its time, for the notes of a failing run.
    xprop -spy -root _NET_ACTIVE_WINDOW 2>/dev/null |
        while read -r line; do echo "$(date +%T.%N | cut -c1-12) $line"; done \
            >"$desktop_folder/active.log" &
    local spy=$!
    for terminal in 0 1; do
        name=$([[ $terminal == 0 ]] && echo first || echo second)
        if ! wm_matrix_show_design || ! wm_matrix_focus "${wm_matrix_terminals[$terminal]}"; then
            kill "$spy" 2>/dev/null || true
            # The first minimise is where Vormelo finds out that nothing can be hidden.
            if wm_matrix_log_has "The window manager cannot minimise windows of"; then
                wm_matrix_result activate n.a. \
                    "Vormelo leaves the windows out: they cannot be minimised"
            else
                wm_matrix_result activate FAIL "$name xterm: $wm_matrix_note"
            fi
            return
        fi
    done
    kill "$spy" 2>/dev/null || true
    wm_matrix_result activate PASS
}

# Lines of Vormelo's log that are not known to be harmless, one each, counted.
wm_matrix_alarming_lines() {
    grep -v -e '^--- start' -e 'Vormelo UI ' -e '^vormelo\[[0-9]*\]: Vormelo UI ' \
        "$desktop_folder/vormelo.log" | sed 's/^vormelo\[[0-9]*\]: //' |
        grep -v -f <(wm_matrix_harmless_patterns) | sort | uniq -c | sort -rn || true
}

# Log lines that are no alarm (one grep pattern a line): taken keys are the "shortcuts" aspect.
wm_matrix_harmless_patterns() {
    cat <<'EOF'
^$
is already used by another app\. Project buttons still work\.$
^The window manager cannot minimise windows of .*, so Vormelo cannot hide them and leaves them out\.$
^The window manager lays out windows itself, so Vormelo leaves their places and sizes to it and only shows and hides them\.$
EOF
}

# Aspect "stderr": nothing but known lines in Vormelo's log; what was there goes to the notes.
wm_matrix_check_stderr() {
    local lines
    lines="$(wm_matrix_alarming_lines)"
    if [[ -z "$lines" ]]; then
        wm_matrix_result stderr PASS
    else
        wm_matrix_result stderr FAIL "$(sed 's/^ *//' <<<"$lines" | head -n 6 | paste -sd ';' -)"
    fi
}

# The tray aspects of a session row, from the launch on (the board is shown at every launch).
wm_matrix_check_session_tray() {
    wm_matrix_check_tray || true
    wm_matrix_check_skiptask
    wm_matrix_check_leftclick
    wm_matrix_check_contrast
    wm_matrix_check_traymenu
}

# Aspect "tile", or with two displays the "displays" aspect in its place.
wm_matrix_check_tile_or_displays() {
    if ((wm_matrix_two_displays)); then
        wm_matrix_result tile n.a. "two displays: the displays aspect measures Development"
        wm_matrix_check_displays
    else
        wm_matrix_check_tile
    fi
}

wm_matrix_scenario() {
    wm_matrix_binary="$1" wm_matrix_results="$2"
    local row="${3:-}" session=0
    [[ -n "$row" ]] && wm_matrix_is_session "$row" && session=1
    wm_matrix_write_settings
    if ! wm_matrix_open_windows; then
        wm_matrix_result detected FAIL "the window manager did not take in the test windows"
        return 1
    fi
    ((session)) && wm_matrix_tray_before_launch
    wm_matrix_start_vormelo || true
    local scanned=0
    wm_matrix_check_scan && scanned=1
    wm_matrix_check_detected
    wm_matrix_check_shortcuts
    ((session)) && wm_matrix_check_session_tray
    # Keys the window manager holds reach it, not Vormelo: pressing them would only measure the
    # window manager's own desktops. The "+freed-keys" rows give them to Vormelo.
    if ((scanned && !wm_matrix_keys_free)); then
        wm_matrix_result hide n.a. "the window manager holds the keys"
        wm_matrix_result show n.a. "the window manager holds the keys"
        wm_matrix_result tile n.a. "the window manager holds the keys"
        ((wm_matrix_two_displays)) &&
            wm_matrix_result displays n.a. "the window manager holds the keys"
    elif ((scanned)); then
        wm_matrix_check_hide
        if wm_matrix_check_show; then
            wm_matrix_check_tile_or_displays
        else
            wm_matrix_result tile n.a. "Development never shown"
            ((wm_matrix_two_displays)) && wm_matrix_result displays n.a. "Development never shown"
        fi
    else
        wm_matrix_result hide n.a. "nothing scanned"
        wm_matrix_result show n.a. "nothing scanned"
        wm_matrix_result tile n.a. "nothing scanned"
        ((wm_matrix_two_displays)) && wm_matrix_result displays n.a. "nothing scanned"
    fi
    if ((scanned)); then
        wm_matrix_check_activate
    else
        wm_matrix_result activate n.a. "nothing scanned"
    fi
    wm_matrix_check_restore
    wm_matrix_check_stderr
}
