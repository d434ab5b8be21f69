# Sourced by scripts/wm-matrix (after wm-matrix-sessions.sh and wm-matrix-scenario.sh): the tray
# aspects of a session row, read from outside as a panel and a user see Vormelo's status item.
#
#   wm_matrix_tray_before_launch   pictures of the panels before Vormelo starts (the
#                                  StatusNotifier icon is looked for once they have changed)
#   wm_matrix_check_tray           "tray": the item is registered with the StatusNotifierWatcher,
#                                  or its window is docked in the XEmbed tray
#   wm_matrix_check_skiptask       "skiptask": the shown board carries _NET_WM_STATE_SKIP_TASKBAR
#   wm_matrix_check_leftclick      "leftclick": clicks on the icon hide and show the board
#   wm_matrix_check_contrast       "contrast": the icon's glyph against the panel, at least 3:1
#   wm_matrix_check_traymenu       "traymenu": the item's menu holds the five entries

wm_matrix_tray_kind=""
wm_matrix_tray_service=""
wm_matrix_tray_path=""
wm_matrix_tray_window=""
wm_matrix_tray_located=0
wm_matrix_tray_confirmed=""
wm_matrix_tray_entries=("Show Projects" "Settings…" "Pause arrangement" "Restore hidden windows"
    "Quit Vormelo")

# The panels' rectangles on the screen, "x y width height" each, in wm_matrix_panel_rects: every
# shown dock window, cut to the screen; where no panel has a window of its own (Cinnamon draws
# them on its stage), the strip the work area leaves.
wm_matrix_find_panels() {
    local window x y w h
    wm_matrix_panel_rects=()
    wm_matrix_screen
    for window in $(desktop_client_list); do
        xprop -id "$window" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DOCK ||
            continue
        wm_matrix_window_geometry "$window" && [[ "$win_state" == IsViewable ]] || continue
        x=$((win_x < 0 ? 0 : win_x)) y=$((win_y < 0 ? 0 : win_y))
        w=$((win_x + win_width > screen_width ? screen_width - x : win_x + win_width - x))
        h=$((win_y + win_height > screen_height ? screen_height - y : win_y + win_height - y))
        ((w > 1 && h > 1)) && wm_matrix_panel_rects+=("$x $y $w $h")
    done
    ((${#wm_matrix_panel_rects[@]} > 0)) && return 0
    wm_matrix_panel_reserved || return 1
    wm_matrix_panel_strip
    wm_matrix_panel_rects=("$panel_x $panel_y $panel_width $panel_height")
}

# Pictures of every panel, $1-0.png, $1-1.png, …, cut from one picture of the screen ($1.png).
wm_matrix_panels_shot() {
    local i=0 rect x y w h
    import -window root "$1.png" || return 1
    for rect in "${wm_matrix_panel_rects[@]}"; do
        read -r x y w h <<<"$rect"
        convert "$1.png" -crop "${w}x$h+$x+$y" +repage "$1-$i.png" || return 1
        i=$((i + 1))
    done
}

# True when pictures $1-N.png and $2-N.png of every panel are the same (with FUZZ $3).
wm_matrix_panels_same() {
    local i
    for ((i = 0; i < ${#wm_matrix_panel_rects[@]}; i++)); do
        [[ "$(compare -metric AE ${3:+-fuzz "$3"} "$1-$i.png" "$2-$i.png" null: 2>&1)" == 0 ]] ||
            return 1
    done
}

# True when two pictures of the panels in a row are the same (the panels have finished drawing);
# the second is left as $desktop_folder/still-b-N.png.
wm_matrix_panels_still() {
    wm_matrix_panels_shot "$desktop_folder/still-a" &&
        wm_matrix_panels_shot "$desktop_folder/still-b" &&
        wm_matrix_panels_same "$desktop_folder/still-a" "$desktop_folder/still-b"
}

# True once the panels hold still and differ from the pictures $1-N.png.
wm_matrix_panels_changed_and_still() {
    wm_matrix_panels_still && ! wm_matrix_panels_same "$1" "$desktop_folder/still-b" 3%
}

wm_matrix_tray_before_launch() {
    local i
    wm_matrix_find_panels || return 0
    desktop_wait 10 wm_matrix_panels_still || true
    for ((i = 0; i < ${#wm_matrix_panel_rects[@]}; i++)); do
        cp "$desktop_folder/still-b-$i.png" "$desktop_folder/panel-before-$i.png" 2>/dev/null || true
    done
}

# The entries of the watcher's RegisteredStatusNotifierItems, one a line.
wm_matrix_sni_items() {
    local watcher
    watcher="$(wm_matrix_sni_watcher)"
    [[ -n "$watcher" ]] || return 0
    dbus-send --session --print-reply --dest="$watcher" /StatusNotifierWatcher \
        org.freedesktop.DBus.Properties.Get "string:$watcher" \
        string:RegisteredStatusNotifierItems 2>/dev/null | sed -n 's/^ *string "\(.*\)"$/\1/p'
}

# The process owning bus name $1.
wm_matrix_bus_pid() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetConnectionUnixProcessID "string:$1" 2>/dev/null |
        awk '/uint32/ {print $2}'
}

# True once an item of Vormelo's process is registered: its bus name and object path go to
# wm_matrix_tray_service and wm_matrix_tray_path.
wm_matrix_sni_find() {
    local item service path
    while read -r item; do
        [[ -n "$item" ]] || continue
        service="${item%%/*}" path="/StatusNotifierItem"
        [[ "$item" == */* ]] && path="/${item#*/}"
        if [[ "$(wm_matrix_bus_pid "$service")" == "$wm_matrix_vormelo_pid" ]]; then
            wm_matrix_tray_service="$service" wm_matrix_tray_path="$path"
            return 0
        fi
    done < <(wm_matrix_sni_items)
    return 1
}

# Window $1's absolute geometry in win_x, win_y, win_width, win_height, and its map state.
wm_matrix_window_geometry() {
    local info
    info="$(xwininfo -id "$1" 2>/dev/null)" || return 1
    win_x="$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")"
    win_y="$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")"
    win_width="$(awk '/^ *Width:/ {print $NF}' <<<"$info")"
    win_height="$(awk '/^ *Height:/ {print $NF}' <<<"$info")"
    win_state="$(awk '/Map State:/ {print $NF}' <<<"$info")"
}

# True once a small window of Vormelo's is shown inside another program's window tree, unmanaged
# (no WM_STATE) and not a child of the root: the icon the XEmbed tray took in.
wm_matrix_xembed_find() {
    local window parent root
    root="$(xwininfo -root | awk '/Window id:/ {print $4}')"
    for window in $(xdotool search --pid "$wm_matrix_vormelo_pid" 2>/dev/null); do
        wm_matrix_window_geometry "$window" || continue
        [[ "$win_state" == IsViewable ]] && ((win_width <= 128 && win_height <= 128)) || continue
        xprop -id "$window" WM_STATE 2>/dev/null | grep -q 'window state:' && continue
        parent="$(xwininfo -children -id "$window" 2>/dev/null |
            awk '/Parent window id:/ {print $4}')"
        [[ -n "$parent" ]] && ((parent != root)) || continue
        wm_matrix_tray_window="$window"
        return 0
    done
    return 1
}

wm_matrix_tray_find() {
    if wm_matrix_sni_find; then
        wm_matrix_tray_kind=sni
    elif wm_matrix_xembed_find; then
        wm_matrix_tray_kind=xembed
    else
        return 1
    fi
}

wm_matrix_check_tray() {
    wm_matrix_tray_kind=""
    if ! desktop_wait 20 wm_matrix_tray_find; then
        local watcher items
        watcher="$(wm_matrix_sni_watcher)"
        items="$(wm_matrix_sni_items | paste -sd ' ' -)"
        wm_matrix_result tray FAIL "after 20 s no item of Vormelo's (pid $wm_matrix_vormelo_pid)\
 with ${watcher:-no StatusNotifierWatcher} (items: ${items:-none}) and no icon docked in an XEmbed\
 tray ($(wm_matrix_xembed_tray || true))"
        return 1
    fi
    if [[ "$wm_matrix_tray_kind" == sni ]]; then
        wm_matrix_result tray PASS "StatusNotifier item $wm_matrix_tray_service$wm_matrix_tray_path\
 registered with $(wm_matrix_sni_watcher)"
    else
        wm_matrix_window_geometry "$wm_matrix_tray_window"
        wm_matrix_result tray PASS "XEmbed icon $wm_matrix_tray_window ${win_width}x$win_height\
 at $win_x,$win_y"
    fi
    wm_matrix_tray_locate
}

# --- finding the icon on the screen -------------------------------------------------------------

# The item's largest IconPixmap image as ImageMagick's pixel text ($1); fails without one.
wm_matrix_sni_icon_image() {
    busctl --address="$DBUS_SESSION_BUS_ADDRESS" get-property "$wm_matrix_tray_service" \
        "$wm_matrix_tray_path" org.kde.StatusNotifierItem IconPixmap 2>/dev/null |
        awk '{
            # a(iiay) COUNT then per image: WIDTH HEIGHT LENGTH and LENGTH bytes (ARGB, big end)
            n = 3; best = 0
            for (i = 0; i < $2; i++) {
                w = $n; h = $(n + 1); len = $(n + 2)
                if (w * h > best) { best = w * h; bw = w; bh = h; start = n + 3 }
                n += 3 + len
            }
            if (!best) exit 1
            printf "# ImageMagick pixel enumeration: %d,%d,255,srgba\n", bw, bh
            for (p = 0; p < bw * bh; p++) {
                k = start + 4 * p
                printf "%d,%d: (%d,%d,%d,%d)\n", p % bw, int(p / bw), $(k + 1), $(k + 2), $(k + 3), $k
            }
        }' >"$1.txt" && [[ -s "$1.txt" ]] && convert "txt:$1.txt" "$1"
}

# Picture $1 as plain grey levels (PGM), for the matcher below.
wm_matrix_grey_levels() {
    convert "$1" -colorspace Gray -depth 8 -compress none pgm:-
}

# The best place of the template (PGM $2) in the picture (PGM $1) by normalised cross-correlation,
# as "score x y". Sums over the picture's windows come from running totals, so that each place
# costs one pass over the template.
wm_matrix_best_match() {
    awk '
        function load(file, img,    line, tok, k, i, n, header, hv) {
            n = 0; header = 0
            while ((getline line < file) > 0) {
                sub(/#.*/, "", line)
                k = split(line, tok, " ")
                for (i = 1; i <= k; i++) {
                    if (header < 4) { hv[++header] = tok[i]; continue }
                    img[n++] = tok[i] + 0
                }
            }
            close(file)
            img["w"] = hv[2] + 0; img["h"] = hv[3] + 0
        }
        BEGIN {
            load(ARGV[1], P); load(ARGV[2], T); ARGC = 1
            pw = P["w"]; ph = P["h"]; tw = T["w"]; th = T["h"]; n = tw * th
            if (tw > pw || th > ph) exit 1
            tm = 0; for (i = 0; i < n; i++) tm += T[i]; tm /= n
            tv = 0; for (i = 0; i < n; i++) { d[i] = T[i] - tm; tv += d[i] * d[i] }
            if (tv == 0) exit 1
            # Running totals of the picture and of its squares, one row and column larger.
            for (y = 0; y <= ph; y++) { S[y, 0] = 0; Q[y, 0] = 0 }
            for (x = 0; x <= pw; x++) { S[0, x] = 0; Q[0, x] = 0 }
            for (y = 1; y <= ph; y++)
                for (x = 1; x <= pw; x++) {
                    v = P[(y - 1) * pw + x - 1]
                    S[y, x] = v + S[y - 1, x] + S[y, x - 1] - S[y - 1, x - 1]
                    Q[y, x] = v * v + Q[y - 1, x] + Q[y, x - 1] - Q[y - 1, x - 1]
                }
            best = -2
            for (y = 0; y + th <= ph; y++)
                for (x = 0; x + tw <= pw; x++) {
                    s = S[y + th, x + tw] - S[y, x + tw] - S[y + th, x] + S[y, x]
                    q = Q[y + th, x + tw] - Q[y, x + tw] - Q[y + th, x] + Q[y, x]
                    iv = q - s * s / n
                    if (iv <= 1e-6) continue
                    c = 0; k = 0
                    for (j = 0; j < th; j++) {
                        row = (y + j) * pw + x
                        for (i = 0; i < tw; i++) c += P[row + i] * d[k++]
                    }
                    score = c / sqrt(iv * tv)
                    if (score > best) { best = score; bx = x; by = y }
                }
            if (best == -2) exit 1
            printf "%.4f %d %d\n", best, bx, by
        }' "$1" "$2"
}

# Finds the StatusNotifier icon on the panels, once they have redrawn with the item: the place
# whose shape best matches the item's own image (normalised cross-correlation, so that a faint
# glyph is found as well as a strong one), tried at the sizes panels draw icons. Sets icon_x,
# icon_y, icon_size (screen coordinates), the panel it is on (icon_panel_x, _y, _width, _height)
# and wm_matrix_tray_match.
wm_matrix_sni_locate() {
    local icon="$desktop_folder/sni-icon.png" size best="" score x y background i picture
    local px py pw ph
    wm_matrix_sni_icon_image "$icon" ||
        { wm_matrix_tray_match="the item has no IconPixmap"; return 1; }
    [[ -f "$desktop_folder/panel-before-0.png" ]] && wm_matrix_find_panels ||
        { wm_matrix_tray_match="no panel was seen before the start"; return 1; }
    # The panel redraws once the item is there: wait for it to change and hold still.
    desktop_wait 10 wm_matrix_panels_changed_and_still "$desktop_folder/panel-before" || true
    for ((i = 0; i < ${#wm_matrix_panel_rects[@]}; i++)); do
        picture="$desktop_folder/panel-after-$i.png"
        cp "$desktop_folder/still-b-$i.png" "$picture" 2>/dev/null || continue
        [[ "$(convert "$picture" -format '%k' info:)" == 1 ]] && continue
        read -r px py pw ph <<<"${wm_matrix_panel_rects[i]}"
        background="$(wm_matrix_median_colour "$picture")"
        wm_matrix_grey_levels "$picture" >"$desktop_folder/panel.pgm"
        for size in 16 20 22 24 32; do
            ((size <= ph && size <= pw)) || continue
            convert "$icon" -background "$background" -flatten -resize "${size}x$size" \
                "$desktop_folder/template.png"
            wm_matrix_grey_levels "$desktop_folder/template.png" >"$desktop_folder/template.pgm"
            score=""
            read -r score x y < <(wm_matrix_best_match "$desktop_folder/panel.pgm" \
                "$desktop_folder/template.pgm" || true)
            [[ -n "$score" ]] || continue
            if [[ -z "$best" ]] || awk -v a="$score" -v b="${best%% *}" 'BEGIN {exit !(a > b)}'
            then
                best="$score $size $((px + x)) $((py + y)) $px $py $pw $ph"
            fi
        done
    done
    [[ -n "$best" ]] ||
        { wm_matrix_tray_match="no panel picture with anything painted on it"; return 1; }
    read -r score icon_size icon_x icon_y icon_panel_x icon_panel_y icon_panel_width \
        icon_panel_height <<<"$best"
    wm_matrix_tray_match="found by its image at ${icon_size}px, correlation $score"
}

# The panel that holds the docked icon, in icon_panel_x, _y, _width, _height.
wm_matrix_panel_around_icon() {
    local rect x y w h
    wm_matrix_find_panels || { wm_matrix_tray_match+=", on no panel"; return 1; }
    for rect in "${wm_matrix_panel_rects[@]}"; do
        read -r x y w h <<<"$rect"
        if ((icon_x >= x && icon_y >= y && icon_x + icon_size <= x + w &&
            icon_y + icon_size <= y + h)); then
            icon_panel_x=$x icon_panel_y=$y icon_panel_width=$w icon_panel_height=$h
            return 0
        fi
    done
    wm_matrix_tray_match+=", on no panel"
    return 1
}

# Where the icon is: icon_x, icon_y, icon_size and its centre icon_cx, icon_cy.
wm_matrix_tray_locate() {
    wm_matrix_tray_located=0
    if [[ "$wm_matrix_tray_kind" == xembed ]]; then
        wm_matrix_window_geometry "$wm_matrix_tray_window" || return 1
        icon_x=$win_x icon_y=$win_y icon_size=$((win_width < win_height ? win_width : win_height))
        wm_matrix_tray_match="the docked window ${win_width}x$win_height"
        wm_matrix_panel_around_icon || return 1
    else
        wm_matrix_sni_locate || return 1
    fi
    icon_cx=$((icon_x + icon_size / 2)) icon_cy=$((icon_y + icon_size / 2))
    wm_matrix_tray_located=1
}

# --- contrast ------------------------------------------------------------------------------------

# Picture $1 as ImageMagick's pixel text, one "x,y: (r,g,b)" line a pixel, 8-bit RGB.
wm_matrix_pixel_text() {
    convert "$1" -alpha off -colorspace sRGB -type TrueColor -depth 8 txt:-
}

# Each pixel's WCAG relative luminance, one a line, of picture $1.
wm_matrix_luminances() {
    wm_matrix_pixel_text "$1" | awk -F'[(),]' 'NR > 1 {
        for (i = 0; i < 3; i++) {
            c = $(3 + i) / 255
            v[i] = c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ^ 2.4
        }
        printf "%.6f\n", 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2]
    }'
}

# The colour of the pixel of median luminance of picture $1, as #RRGGBB.
wm_matrix_median_colour() {
    wm_matrix_pixel_text "$1" | awk -F'[(),]' 'NR > 1 {
        for (i = 0; i < 3; i++) {
            c = $(3 + i) / 255
            v[i] = c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ^ 2.4
        }
        printf "%.6f #%02X%02X%02X\n", 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2], $3, $4, $5
    }' | sort -n | awk '{line[NR] = $2} END {print line[int((NR + 1) / 2)]}'
}

wm_matrix_check_contrast() {
    local shot="$desktop_folder/panel-contrast.png" crop="$desktop_folder/icon-contrast.png"
    local background ratio median
    if ((!wm_matrix_tray_located)); then
        wm_matrix_result contrast FAIL "the icon was not found on the panel: $wm_matrix_tray_match"
        return
    fi
    import -window root "$desktop_folder/screen.png"
    convert "$desktop_folder/screen.png" \
        -crop "${icon_panel_width}x$icon_panel_height+$icon_panel_x+$icon_panel_y" +repage "$shot"
    convert "$desktop_folder/screen.png" -crop "${icon_size}x$icon_size+$icon_x+$icon_y" +repage \
        "$crop"
    # A picture of the panel around the icon, for the notes and a look by hand.
    local around_x=$((icon_x - 60 < 0 ? 0 : icon_x - 60))
    convert "$desktop_folder/screen.png" \
        -crop "$((icon_size + 120))x$icon_panel_height+$around_x+$icon_panel_y" +repage \
        "$desktop_folder/tray-around.png"
    if [[ "$(convert "$shot" -format '%k' info:)" == 1 ]]; then
        wm_matrix_result contrast n.a. "the panel's picture is one colour: nothing is painted there"
        return
    fi
    background="$(wm_matrix_median_colour "$shot")"
    median="$(wm_matrix_luminances "$shot" | sort -n | awk '{l[NR] = $1} END {print l[int((NR + 1) / 2)]}')"
    # The glyph: the 5 % of the icon's area that stands out most from the background; the figure
    # is the contrast that all of them reach.
    ratio="$(wm_matrix_luminances "$crop" | awk -v b="$median" '{
            hi = $1 > b ? $1 : b; lo = $1 > b ? b : $1
            print (hi + 0.05) / (lo + 0.05)
        }' | sort -rn | awk '{r[NR] = $1} END {
            k = int(NR * 0.05); if (k < 1) k = 1
            printf "%.2f", r[k]
        }')"
    local note="${ratio}:1 against the panel's $background (icon ${icon_size}px at $icon_x,$icon_y,\
 $wm_matrix_tray_match${wm_matrix_tray_confirmed:+; $wm_matrix_tray_confirmed})"
    if awk -v r="$ratio" 'BEGIN {exit !(r >= 3)}'; then
        wm_matrix_result contrast PASS "$note"
    else
        wm_matrix_result contrast FAIL "$note"
    fi
}

# --- the board ----------------------------------------------------------------------------------

# The board's window (titled "Vormelo Projects") in wm_matrix_board.
wm_matrix_board_find() {
    wm_matrix_board="$(xdotool search --all --pid "$wm_matrix_vormelo_pid" --name '^Vormelo Projects$' \
        2>/dev/null | head -n1)"
    [[ -n "$wm_matrix_board" ]]
}

wm_matrix_board_shown() {
    wm_matrix_board_find && wm_matrix_window_geometry "$wm_matrix_board" &&
        [[ "$win_state" == IsViewable ]]
}

wm_matrix_board_hidden() {
    wm_matrix_board_find && wm_matrix_window_geometry "$wm_matrix_board" &&
        [[ "$win_state" != IsViewable ]]
}

wm_matrix_board_skips_taskbar() {
    xprop -id "$wm_matrix_board" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_SKIP_TASKBAR
}

wm_matrix_check_skiptask() {
    if ! desktop_wait 10 wm_matrix_board_shown; then
        wm_matrix_result skiptask FAIL "the board was not shown within 10 s"
        return
    fi
    local states type late=""
    # The hint may follow the map by a moment (a task list would show the board meanwhile):
    # such a board passes, and the notes say what was there at first.
    if ! wm_matrix_board_skips_taskbar; then
        late="; at first sight: $(xprop -id "$wm_matrix_board" _NET_WM_STATE 2>/dev/null |
            sed 's/.*= *//'), so the hint came after the map"
        desktop_wait 10 wm_matrix_board_skips_taskbar || true
    fi
    states="$(xprop -id "$wm_matrix_board" _NET_WM_STATE 2>/dev/null | sed 's/.*= *//')"
    type="$(xprop -id "$wm_matrix_board" _NET_WM_WINDOW_TYPE 2>/dev/null | sed 's/.*= *//')"
    if [[ "$states" == *_NET_WM_STATE_SKIP_TASKBAR* ]]; then
        wm_matrix_result skiptask PASS "states: $states; type: $type$late"
    else
        wm_matrix_result skiptask FAIL "the shown board's _NET_WM_STATE after 10 s: ${states:-none}\
 (type: $type)"
    fi
}

# --- clicks -------------------------------------------------------------------------------------

# Activate calls that reached Vormelo's item so far (the monitor's log).
wm_matrix_activations() {
    grep -c 'member=Activate' "$desktop_folder/activate.log" 2>/dev/null || true
}

wm_matrix_activations_above() {
    (($(wm_matrix_activations) > $1))
}

wm_matrix_monitor_ready() {
    grep -q 'NameAcquired' "$desktop_folder/activate.log" 2>/dev/null
}

# A left click on the icon, as a user makes it. On a StatusNotifier tray the panel answers the
# click with Activate(x, y) on the item's bus name; where no call follows within 3 s (a host
# that does not, or a click that missed the icon) the script makes the call itself, as the panel
# would, so that Vormelo sees both. wm_matrix_click_how says which happened.
wm_matrix_tray_left_click() {
    local before
    before="$(wm_matrix_activations)"
    if ((!wm_matrix_tray_located)); then
        wm_matrix_click_how="icon not found: Activate(0, 0) by the script, no click"
        dbus-send --session --print-reply --dest="$wm_matrix_tray_service" "$wm_matrix_tray_path" \
            org.kde.StatusNotifierItem.Activate int32:0 int32:0 >/dev/null 2>&1
        return 0
    fi
    xdotool mousemove "$icon_cx" "$icon_cy" click 1
    [[ "$wm_matrix_tray_kind" == sni ]] || { wm_matrix_click_how="click"; return 0; }
    if desktop_wait 3 wm_matrix_activations_above "$before"; then
        wm_matrix_click_how="click, Activate by the panel"
        wm_matrix_tray_confirmed="the panel answered a click there with Activate"
        return 0
    fi
    wm_matrix_click_how="click, then Activate($icon_cx, $icon_cy) by the script"
    dbus-send --session --print-reply --dest="$wm_matrix_tray_service" "$wm_matrix_tray_path" \
        org.kde.StatusNotifierItem.Activate "int32:$icon_cx" "int32:$icon_cy" >/dev/null 2>&1
}

wm_matrix_check_leftclick() {
    if [[ -z "$wm_matrix_tray_kind" ]]; then
        wm_matrix_result leftclick n.a. "no tray icon (see tray)"
        return
    fi
    if ((!wm_matrix_tray_located)) && [[ "$wm_matrix_tray_kind" == xembed ]]; then
        wm_matrix_result leftclick FAIL "the docked icon has no place to click"
        return
    fi
    if [[ "$wm_matrix_tray_kind" == sni ]]; then
        desktop_spawn activate dbus-monitor --session \
            "type='method_call',interface='org.kde.StatusNotifierItem',member='Activate'"
        desktop_wait 10 wm_matrix_monitor_ready || true
    fi
    if ! desktop_wait 10 wm_matrix_board_shown; then
        wm_matrix_result leftclick FAIL "the board was not shown before the first click"
        return
    fi
    local first second
    wm_matrix_tray_left_click
    first="$wm_matrix_click_how"
    if ! desktop_wait 10 wm_matrix_board_hidden; then
        wm_matrix_result leftclick FAIL "first click ($first): the board stayed shown"
        return
    fi
    wm_matrix_tray_left_click
    second="$wm_matrix_click_how"
    if ! desktop_wait 10 wm_matrix_board_shown; then
        wm_matrix_result leftclick FAIL "first click ($first) hid the board; second ($second) did not show it"
        return
    fi
    wm_matrix_result leftclick PASS "shown, hidden ($first), shown ($second)"
}

# --- the menu -----------------------------------------------------------------------------------

# True while a menu of Vormelo's is shown: a mapped override-redirect window wider than the
# icon that is not a tool tip; its id goes to wm_matrix_menu.
wm_matrix_menu_shown() {
    local window
    for window in $(xdotool search --onlyvisible --pid "$wm_matrix_vormelo_pid" 2>/dev/null); do
        wm_matrix_window_geometry "$window" || continue
        ((win_width > 64)) || continue
        xprop -id "$window" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_TOOLTIP &&
            continue
        xwininfo -id "$window" 2>/dev/null | grep -q 'Override Redirect State: yes' || continue
        wm_matrix_menu="$window"
        return 0
    done
    return 1
}

wm_matrix_menu_gone() {
    ! wm_matrix_menu_shown
}

wm_matrix_check_traymenu() {
    case "$wm_matrix_tray_kind" in
        sni) wm_matrix_sni_menu ;;
        xembed) wm_matrix_xembed_menu ;;
        *) wm_matrix_result traymenu n.a. "no tray icon (see tray)" ;;
    esac
}

wm_matrix_sni_menu() {
    local menu layout entry missing=()
    menu="$(dbus-send --session --print-reply --dest="$wm_matrix_tray_service" \
        "$wm_matrix_tray_path" org.freedesktop.DBus.Properties.Get \
        string:org.kde.StatusNotifierItem string:Menu 2>&1 |
        sed -n 's/.*object path "\(.*\)"/\1/p')"
    if [[ -z "$menu" || "$menu" == /NO_DBUSMENU ]]; then
        wm_matrix_result traymenu FAIL "the item's Menu is ${menu:-missing}: no dbusmenu to open"
        return
    fi
    # A panel asks for the menu's update before it opens it. ("--": -1 is no option.)
    gdbus call --session --dest "$wm_matrix_tray_service" --object-path "$menu" \
        --method com.canonical.dbusmenu.AboutToShow -- 0 >/dev/null 2>&1 || true
    if ! layout="$(gdbus call --session --dest "$wm_matrix_tray_service" --object-path "$menu" \
        --method com.canonical.dbusmenu.GetLayout -- 0 -1 "[]" 2>&1)"; then
        wm_matrix_result traymenu FAIL "GetLayout on $menu failed: $(head -c 200 <<<"$layout")"
        return
    fi
    # Mnemonic marks (an underscore before a letter) are not part of the text.
    layout="$(sed 's/_\([^_]\)/\1/g' <<<"$layout")"
    for entry in "${wm_matrix_tray_entries[@]}"; do
        [[ "$layout" == *"'label': <'$entry'>"* ]] || missing+=("$entry")
    done
    if ((${#missing[@]} == 0)); then
        wm_matrix_result traymenu PASS "dbusmenu $menu holds the five entries"
    else
        local labels
        labels="$(grep -o "'label': <'[^']*'>" <<<"$layout" | sed "s/'label': <'\(.*\)'>/\1/" |
            paste -sd '|' -)"
        wm_matrix_result traymenu FAIL "dbusmenu $menu lacks $(IFS='|'; echo "${missing[*]}");\
 its labels: ${labels:-none}"
    fi
}

wm_matrix_xembed_menu() {
    if ((!wm_matrix_tray_located)); then
        wm_matrix_result traymenu FAIL "the docked icon has no place to click"
        return
    fi
    xdotool mousemove "$icon_cx" "$icon_cy" click 3
    if ! desktop_wait 10 wm_matrix_menu_shown; then
        wm_matrix_result traymenu FAIL "a right click on the docked icon mapped no menu within 10 s"
        return
    fi
    wm_matrix_window_geometry "$wm_matrix_menu"
    local note="a right click mapped menu $wm_matrix_menu ${win_width}x$win_height at $win_x,$win_y;\
 Qt draws its entries, which X does not expose (tray-menu.png shows them)"
    import -window root -crop "${win_width}x$win_height+$win_x+$win_y" +repage \
        "$desktop_folder/tray-menu.png" 2>/dev/null || true
    xdotool key Escape
    desktop_wait 10 wm_matrix_menu_gone || true
    wm_matrix_result traymenu n.a. "$note"
}
