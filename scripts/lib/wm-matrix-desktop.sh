# Sourced by scripts/wm-matrix (after desktop.sh): a private Xvfb with one window manager of the
# matrix on it, and the X facts the scenario reads (work area, outer frames, WM_STATE).
#
#   wm_matrix_window_managers     the names the matrix covers, in order (Debian package names;
#                                 "WM+freed-keys": WM configured as the README says, so that it
#                                 leaves Control+Alt+1, 2 and 3 to Vormelo; then the desktop
#                                 sessions of wm-matrix-sessions.sh)
#   wm_matrix_desktop_start WM    Xvfb on a free display (no compositor: some window managers are
#                                 one), split into two displays with --two-displays, private HOME
#                                 and XDG folders, then WM with a private configuration (or the
#                                 whole session); fails when it cannot be started. Sets
#                                 wm_matrix_wm_pid and wm_matrix_wm_ewmh (1 when the window
#                                 manager names itself on the root, 0 when it runs without that).
#   wm_matrix_open NAME CMD…      starts a client and waits until a window called NAME is managed
#                                 (has a WM_STATE); its id is in wm_matrix_last_window
#   wm_matrix_work_area           the work area in work_x, work_y, work_width, work_height
#   wm_matrix_outer_frame WINDOW  WINDOW's outer frame in frame_x, frame_y, frame_width,
#                                 frame_height: frame extents where published, else the window
#                                 manager's frame window (the top-level ancestor) with its border

wm_matrix_wm_pid=""
wm_matrix_wm_ewmh=0
wm_matrix_last_window=""

wm_matrix_window_managers() {
    echo openbox xfwm4 mutter kwin-x11 metacity marco fluxbox icewm jwm blackbox pekwm fvwm \
        fvwm3 wmaker cwm evilwm matchbox-window-manager spectrwm i3 bspwm herbstluftwm awesome \
        sawfish ctwm twm windowlab xmonad icewm+freed-keys cwm+freed-keys evilwm+freed-keys \
        $(wm_matrix_sessions)
}


# Xvfb on a free display, with the private folders of desktop.sh but without its compositor.
wm_matrix_xvfb_start() {
    desktop_server_start vormelo-wm-matrix || return 1
    # System defaults only: no configuration of the developer's is found through these.
    export XDG_CONFIG_DIRS=/etc/xdg XDG_DATA_DIRS=/usr/local/share:/usr/share
    unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS XAUTHORITY WAYLAND_DISPLAY DESKTOP_SESSION \
        XDG_CURRENT_DESKTOP XDG_SESSION_TYPE
}

# A private session bus for the window managers that will not run without one; its address is
# given to the window manager only, so Vormelo runs as on the other rows.
wm_matrix_session_bus() {
    desktop_spawn dbus dbus-daemon --session --nofork --nopidfile --print-address=1
    desktop_wait 10 grep -q '^unix:' "$desktop_folder/dbus.log" || return 1
    wm_matrix_bus="$(grep -m1 '^unix:' "$desktop_folder/dbus.log")"
}

# Writes the private configuration WM needs (none reads the developer's own) and prints the
# command that starts it, one word a line.
wm_matrix_wm_command() {
    local wm="$1" config="$XDG_CONFIG_HOME"
    case "$wm" in
        openbox) printf '%s\n' openbox --sm-disable ;;
        xfwm4) printf '%s\n' xfwm4 --compositor=off --sm-client-disable ;;
        mutter) printf '%s\n' mutter --x11 --replace --sm-disable ;;
        kwin-x11) printf '%s\n' kwin_x11 --replace ;;
        metacity) printf '%s\n' metacity --replace --sm-disable ;;
        marco) printf '%s\n' marco --replace --sm-disable --no-composite ;;
        fluxbox) printf '%s\n' fluxbox ;;
        icewm) printf '%s\n' icewm ;;
        icewm+freed-keys)
            mkdir -p "$HOME/.icewm"
            printf 'KeySysWorkspace%d=""\n' 1 2 3 >"$HOME/.icewm/preferences"
            printf '%s\n' icewm
            ;;
        jwm) printf '%s\n' jwm ;;
        blackbox) printf '%s\n' blackbox ;;
        pekwm) printf '%s\n' pekwm ;;
        fvwm) printf '%s\n' fvwm ;;
        fvwm3) printf '%s\n' fvwm3 ;;
        wmaker) printf '%s\n' wmaker --no-dock --no-clip --no-autolaunch ;;
        cwm) printf '%s\n' cwm ;;
        cwm+freed-keys)
            printf 'unbind-key CM-%d\n' 1 2 3 >"$HOME/.cwmrc"
            printf '%s\n' cwm
            ;;
        # The default font ("variable") is not among the server's own; "fixed" always is.
        evilwm) printf '%s\n' evilwm --fn fixed ;;
        evilwm+freed-keys)
            printf '%s\n' evilwm --fn fixed --bind mask1+1= --bind mask1+2= --bind mask1+3=
            ;;
        matchbox-window-manager) printf '%s\n' matchbox-window-manager ;;
        spectrwm) printf '%s\n' spectrwm ;;
        i3)
            # The packaged configuration starts a first-run wizard; this one only sets a font.
            mkdir -p "$config/i3"
            printf 'font pango:monospace 8\n' >"$config/i3/config"
            printf '%s\n' i3 -c "$config/i3/config"
            ;;
        bspwm)
            # bspwm is configured by a program it runs at start; without one it has no desktop.
            mkdir -p "$config/bspwm"
            printf '#!/bin/sh\nbspc monitor -d one\n' >"$config/bspwm/bspwmrc"
            chmod +x "$config/bspwm/bspwmrc"
            printf '%s\n' bspwm -c "$config/bspwm/bspwmrc"
            ;;
        herbstluftwm)
            # An empty start script: no key bindings, no panel.
            mkdir -p "$config/herbstluftwm"
            printf '#!/bin/sh\n' >"$config/herbstluftwm/autostart"
            chmod +x "$config/herbstluftwm/autostart"
            printf '%s\n' herbstluftwm --autostart "$config/herbstluftwm/autostart"
            ;;
        awesome) printf '%s\n' awesome ;;
        sawfish) printf '%s\n' sawfish ;;
        ctwm) printf '%s\n' ctwm ;;
        twm)
            # By default twm lets the user place each new window with the mouse and grabs the
            # server meanwhile: nothing could talk to the display until a click. Its default
            # fonts are not among the server's own; "fixed" always is.
            printf '%s\n' RandomPlacement 'TitleFont "fixed"' 'ResizeFont "fixed"' \
                'MenuFont "fixed"' 'IconFont "fixed"' 'IconManagerFont "fixed"' >"$HOME/.twmrc"
            printf '%s\n' twm
            ;;
        windowlab) printf '%s\n' windowlab ;;
        xmonad) printf '%s\n' xmonad ;;
        *) return 1 ;;
    esac
}

# True while the window manager's process runs.
wm_matrix_wm_alive() {
    kill -0 "$wm_matrix_wm_pid" 2>/dev/null
}

# True once a window manager has taken in the probe window (it has a WM_STATE): the mark that
# one runs, also for those that do not name themselves on the root.
wm_matrix_probe_managed() {
    [[ -n "$(wm_matrix_probe_state)" ]]
}

# The WM_STATE of the probe window (empty until a window manager has taken it in).
wm_matrix_probe_state() {
    local window
    window="$(xdotool search --name '^wm-matrix-probe$' 2>/dev/null | head -n1)"
    [[ -n "$window" ]] || return 0
    xprop -id "$window" WM_STATE 2>/dev/null | awk '/window state:/ {print $NF}'
}

wm_matrix_desktop_start() {
    local wm="$1" command=()
    wm_matrix_xvfb_start || return 1
    wm_matrix_displays_split || return 1
    if wm_matrix_is_session "$wm"; then
        wm_matrix_session_start "$wm" || return 1
        wm_matrix_probe_window "$wm"
        return
    fi
    mapfile -t command < <(wm_matrix_wm_command "$wm")
    if ! command -v "${command[0]}" >/dev/null; then
        echo "${command[0]} is not installed" >&2
        return 1
    fi
    case "$wm" in
        mutter | kwin-x11 | xfwm4 | marco)
            # They read their settings through a session bus (xfwm4's xfconfd is started by it)
            # and give up without one.
            wm_matrix_session_bus || return 1
            DBUS_SESSION_BUS_ADDRESS="$wm_matrix_bus" GSETTINGS_BACKEND=memory KWIN_COMPOSE=N \
                QT_QPA_PLATFORM=xcb desktop_spawn wm "${command[@]}"
            ;;
        *) desktop_spawn wm "${command[@]}" ;;
    esac
    wm_matrix_wm_pid="$desktop_last_pid"
    wm_matrix_wm_ewmh=0
    if desktop_wait 15 desktop_window_manager_ready; then
        wm_matrix_wm_ewmh=1
    fi
    wm_matrix_probe_window "$wm"
}

# Whether or not the window manager names itself, it must take in a window within the deadline.
wm_matrix_probe_window() {
    local wm="$1"
    desktop_spawn probe xmessage -name wm-matrix-probe -title wm-matrix-probe probe
    local probe="$desktop_last_pid"
    if ! desktop_wait 15 wm_matrix_probe_managed || ! wm_matrix_wm_alive; then
        echo "$wm did not start or manage a window; see $desktop_folder/wm.log" >&2
        return 1
    fi
    kill -TERM "$probe" 2>/dev/null || true
    wait "$probe" 2>/dev/null || true
}

# The id of the window called exactly $1 that has a WM_STATE, in wm_matrix_last_window.
wm_matrix_find_managed() {
    local window
    for window in $(xdotool search --name "^$1\$" 2>/dev/null); do
        if xprop -id "$window" WM_STATE 2>/dev/null | grep -q 'window state:'; then
            wm_matrix_last_window="$window"
            return 0
        fi
    done
    return 1
}

wm_matrix_open() {
    local name="$1"
    shift
    wm_matrix_last_window=""
    desktop_spawn clients "$@"
    if ! desktop_wait 15 wm_matrix_find_managed "$name"; then
        echo "the window \"$name\" was not managed" >&2
        return 1
    fi
}

# The screen's size in screen_width, screen_height.
wm_matrix_screen() {
    read -r screen_width screen_height < <(xwininfo -root |
        awk '/^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print w, h}')
}

# The work area: the root's _NET_WORKAREA for the first desktop, else the screen less the
# struts that windows reserve (_NET_WM_STRUT_PARTIAL or _NET_WM_STRUT: left, right, top, bottom).
wm_matrix_work_area() {
    local values window strut left=0 right=0 top=0 bottom=0 l r t b
    wm_matrix_screen
    values="$(xprop -root _NET_WORKAREA 2>/dev/null | grep -o '= .*' | tr -d '=,' || true)"
    if [[ -n "$values" ]]; then
        read -r work_x work_y work_width work_height _ <<<"$values"
        work_source="_NET_WORKAREA"
        return 0
    fi
    for window in $(xwininfo -root -tree | grep -o '^ *0x[0-9a-f]*'); do
        strut="$(xprop -id "$window" _NET_WM_STRUT_PARTIAL _NET_WM_STRUT 2>/dev/null |
            grep -m1 -o '= [0-9, ]*' | tr -d '=,' || true)"
        [[ -n "$strut" ]] || continue
        read -r l r t b _ <<<"$strut"
        ((l > left)) && left=$l
        ((r > right)) && right=$r
        ((t > top)) && top=$t
        ((b > bottom)) && bottom=$b
    done
    work_x=$left work_y=$top
    work_width=$((screen_width - left - right)) work_height=$((screen_height - top - bottom))
    work_source="screen less struts"
}

# The top-level ancestor of WINDOW (a child of the root): the window manager's frame, or WINDOW
# itself where the window manager does not reparent.
wm_matrix_top_level() {
    local window="$1" parent root
    root="$(xwininfo -root | awk '/Window id:/ {print $4}')"
    while :; do
        parent="$(xwininfo -children -id "$window" 2>/dev/null | awk '/Parent window id:/ {print $4}')"
        [[ -n "$parent" ]] || return 1
        if ((parent == root)); then
            echo "$window"
            return 0
        fi
        window="$parent"
    done
}

wm_matrix_outer_frame() {
    local window="$1" extents top info border
    extents="$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '[0-9, ]*$' || true)"
    if [[ "$extents" == *,*,*,* ]]; then
        desktop_frame "$window"
        frame_source="_NET_FRAME_EXTENTS"
        return
    fi
    top="$(wm_matrix_top_level "$window")" || return 1
    info="$(xwininfo -id "$top")" || return 1
    border="$(awk '/Border width:/ {print $NF}' <<<"$info")"
    frame_x=$(($(awk '/Absolute upper-left X/ {print $NF}' <<<"$info") - border))
    frame_y=$(($(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info") - border))
    frame_width=$(($(awk '/^ *Width:/ {print $NF}' <<<"$info") + 2 * border))
    frame_height=$(($(awk '/^ *Height:/ {print $NF}' <<<"$info") + 2 * border))
    frame_source="frame window"
}

# WINDOW's WM_STATE: Normal, Iconic, Withdrawn or empty.
wm_matrix_state() {
    xprop -id "$1" WM_STATE 2>/dev/null | awk '/window state:/ {print $NF}'
}
