# Sourced by scripts/wm-matrix (after wm-matrix-desktop.sh): the screen split into two displays,
# LEFT and RIGHT, side by side (RandR monitors on the one Xvfb output), and the check that tiled
# frames stay inside the display they are on, clear of the panels there.
#
#   wm_matrix_two_displays=1        set by --two-displays; every run then splits its screen
#   wm_matrix_displays_split        splits the screen (before any window manager, panel or
#                                   Vormelo starts) and waits until RandR lists both monitors
#   wm_matrix_check_displays        the "displays" aspect, in Development: the xterms tiled side
#                                   by side, each inside its display clear of the panels there

wm_matrix_two_displays=0

wm_matrix_displays_listed() {
    local monitors
    monitors="$(xrandr --listmonitors 2>/dev/null)"
    [[ "$monitors" == *" LEFT "* && "$monitors" == *" RIGHT "* ]]
}

wm_matrix_displays_split() {
    ((wm_matrix_two_displays)) || return 0
    if ! xrandr --setmonitor LEFT 960/254x1080/286+0+0 screen ||
        ! xrandr --setmonitor RIGHT 960/254x1080/286+960+0 none; then
        echo "xrandr could not split the screen into LEFT and RIGHT" >&2
        return 1
    fi
    if ! desktop_wait 10 wm_matrix_displays_listed; then
        echo "RandR does not list LEFT and RIGHT: $(xrandr --listmonitors 2>&1 | tr '\n' ' ')" >&2
        return 1
    fi
}

# The area of the display from x $1 to x $2 that no panel reserves, in usable_x, usable_y,
# usable_width, usable_height: the display less the partial struts of the shown clients that
# cover it (a strut reserves its edge only over the stretch it names); where no window publishes
# a strut (Cinnamon draws its panels on the compositor's stage) the work area within the display.
wm_matrix_usable_area() {
    local left="$1" right="$2" window strut top=0 bottom=0 l r t b found=0
    local ls le rs re ts te bs be
    wm_matrix_screen
    for window in $(desktop_client_list); do
        wm_matrix_window_geometry "$window" && [[ "$win_state" == IsViewable ]] || continue
        strut="$(xprop -id "$window" _NET_WM_STRUT_PARTIAL 2>/dev/null |
            grep -m1 -o '= [0-9, ]*' | tr -d '=,' || true)"
        [[ -n "$strut" ]] || continue
        read -r l r t b ls le rs re ts te bs be <<<"$strut"
        found=1
        ((t > 0 && ts < right && te >= left && t > top)) && top=$t
        ((b > 0 && bs < right && be >= left && b > bottom)) && bottom=$b
    done
    usable_x=$left usable_width=$((right - left))
    if ((found)); then
        usable_y=$top usable_height=$((screen_height - top - bottom))
        usable_source="struts"
        return 0
    fi
    wm_matrix_work_area
    usable_y=$work_y usable_height=$work_height
    usable_source="_NET_WORKAREA"
}

# True when both xterms' frames lie inside the usable area of the display their centre is on;
# wm_matrix_note says where they are.
wm_matrix_frames_on_displays() {
    local window ok=0 name=LEFT left=0 right=960 centre
    wm_matrix_note=""
    for window in "${wm_matrix_terminals[@]}"; do
        wm_matrix_outer_frame "$window" || return 1
        centre=$((frame_x + frame_width / 2))
        if ((centre >= 960)); then
            name=RIGHT left=960 right=1920
        else
            name=LEFT left=0 right=960
        fi
        wm_matrix_usable_area "$left" "$right"
        wm_matrix_note+="frame $frame_x,$frame_y ${frame_width}x$frame_height on $name"
        wm_matrix_note+=" (usable $usable_x,$usable_y ${usable_width}x$usable_height, $usable_source); "
        ((frame_x >= usable_x && frame_y >= usable_y &&
            frame_x + frame_width <= usable_x + usable_width &&
            frame_y + frame_height <= usable_y + usable_height)) || ok=1
    done
    return $ok
}

# True when the xterms stand side by side on one display as a main-and-stack layout does: one
# left of the other without overlap, together across most of the display's width, each most of
# its height (the first xterm opens on LEFT, the second where the window manager puts it).
wm_matrix_frames_tiled() {
    local ax aw ah
    wm_matrix_outer_frame "${wm_matrix_terminals[0]}" || return 1
    ax=$frame_x aw=$frame_width ah=$frame_height
    wm_matrix_outer_frame "${wm_matrix_terminals[1]}" || return 1
    if ((ax > frame_x)); then
        local tx=$ax tw=$aw
        ax=$frame_x aw=$frame_width frame_x=$tx frame_width=$tw
    fi
    ((ax + aw <= frame_x && frame_x + frame_width - ax >= 768 && ah >= 864 &&
        frame_height >= 864))
}

wm_matrix_check_displays() {
    local panels="" status=FAIL
    if ! desktop_wait 10 wm_matrix_frames_tiled; then
        wm_matrix_frames_on_displays || true
        wm_matrix_log_has "$wm_matrix_says_lays_out" &&
            wm_matrix_note+="Vormelo says: $wm_matrix_says_lays_out; "
        wm_matrix_result displays FAIL "not tiled side by side within 10 s: $wm_matrix_note"
        return
    fi
    wm_matrix_frames_on_displays && status=PASS
    if wm_matrix_find_panels 2>/dev/null; then
        panels="panels: $(printf '%s; ' "${wm_matrix_panel_rects[@]}" | sed 's/; $//')"
    fi
    wm_matrix_result displays "$status" "$wm_matrix_note$panels"
}
