# Sourced by scripts/wm-matrix (after wm-matrix-desktop.sh): full desktop sessions, each started
# from its own components on the private Xvfb as its session would start them: a session bus,
# the settings daemon, the window manager, the panel with its tray host.
#
#   wm_matrix_sessions              the session rows, in order
#   wm_matrix_is_session NAME       true for a session row
#   wm_matrix_session_start NAME    starts the session on $DISPLAY and waits, fact by fact, until
#                                   each piece is ready (the window manager's check window, the
#                                   panel's dock window in the client list or the strip it
#                                   reserves, the tray host); exports the session bus for every program started
#                                   after it (Vormelo's tray reaches the panel through it). Sets
#                                   wm_matrix_wm_pid and wm_matrix_wm_ewmh as for a window manager.
#   wm_matrix_bus_has NAME          true while NAME has an owner on the session bus
#   wm_matrix_sni_watcher           prints the StatusNotifierWatcher's bus name (empty: none)
#   wm_matrix_xembed_tray           prints the XEmbed tray manager's window (empty: none)
#   wm_matrix_panel_strip           the panel's strip (where the work area leaves the screen) in
#                                   panel_x, panel_y, panel_width, panel_height

wm_matrix_sessions() {
    echo xfce mate lxqt cinnamon kde
}

wm_matrix_is_session() {
    [[ " $(wm_matrix_sessions) " == *" $1 "* ]]
}

wm_matrix_bus_has() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

wm_matrix_sni_watcher() {
    local name
    for name in org.kde.StatusNotifierWatcher org.freedesktop.StatusNotifierWatcher; do
        if wm_matrix_bus_has "$name"; then
            echo "$name"
            return 0
        fi
    done
}

# True once a watcher is on the bus and says that a host (the panel's tray) registered with it;
# Qt puts its icon there only then.
wm_matrix_sni_host_ready() {
    local watcher
    watcher="$(wm_matrix_sni_watcher)"
    [[ -n "$watcher" ]] || return 1
    dbus-send --session --print-reply --dest="$watcher" /StatusNotifierWatcher \
        org.freedesktop.DBus.Properties.Get "string:$watcher" \
        string:IsStatusNotifierHostRegistered 2>/dev/null | grep -q 'boolean true'
}

# The XEmbed tray manager owns _NET_SYSTEM_TRAY_S0 and, as the freedesktop system tray protocol
# asks, puts _NET_SYSTEM_TRAY_ORIENTATION or _NET_SYSTEM_TRAY_VISUAL on the window that owns it.
# The X tools cannot name a selection's owner, so the window carrying them stands for it.
wm_matrix_xembed_tray() {
    local window
    for window in $(xwininfo -root -tree 2>/dev/null | grep -o '^ *0x[0-9a-f]*'); do
        if xprop -id "$window" _NET_SYSTEM_TRAY_ORIENTATION _NET_SYSTEM_TRAY_VISUAL 2>/dev/null |
            grep -q ' = '; then
            echo "$window"
            return 0
        fi
    done
}

wm_matrix_xembed_tray_ready() {
    [[ -n "$(wm_matrix_xembed_tray)" ]]
}

# True once the client list holds a dock window (a panel) whose WM_CLASS names $1.
wm_matrix_listed_panel() {
    local window
    for window in $(desktop_client_list); do
        xprop -id "$window" WM_CLASS 2>/dev/null | grep -qi "\"$1\"" || continue
        xprop -id "$window" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DOCK &&
            return 0
    done
    return 1
}

# True once the work area leaves out a strip of the screen: a panel reserved it.
wm_matrix_panel_reserved() {
    wm_matrix_work_area
    [[ "$work_source" == _NET_WORKAREA ]] &&
        ((work_y > 0 || work_height < screen_height || work_x > 0 || work_width < screen_width))
}

wm_matrix_panel_strip() {
    wm_matrix_work_area
    panel_x=0 panel_width=$screen_width
    if ((work_y > 0)); then
        panel_y=0 panel_height=$work_y
    elif ((work_y + work_height < screen_height)); then
        panel_y=$((work_y + work_height)) panel_height=$((screen_height - work_y - work_height))
    else
        # A panel at a side: the strip the work area leaves there.
        panel_y=0 panel_height=$screen_height
        if ((work_x > 0)); then
            panel_width=$work_x
        else
            panel_x=$((work_x + work_width)) panel_width=$((screen_width - work_x - work_width))
        fi
    fi
}

# Waits up to SECONDS for CMD…; on failure says which piece of the session was not ready.
wm_matrix_session_wait() {
    local seconds="$1" what="$2"
    shift 2
    if ! desktop_wait "$seconds" "$@"; then
        echo "$what was not ready within ${seconds} s" >&2
        return 1
    fi
}

# Waits for the window manager's check window; its pid (the process named) is remembered.
wm_matrix_session_wm_ready() {
    wm_matrix_wm_ewmh=0
    wm_matrix_session_wait 30 "the window manager ($1)" desktop_window_manager_ready || return 1
    wm_matrix_wm_ewmh=1
}

wm_matrix_session_xfce() {
    export XDG_CURRENT_DESKTOP=XFCE DESKTOP_SESSION=xfce
    # xfconfd comes with the first request for a setting, through the bus.
    desktop_spawn settings xfsettingsd --no-daemon --disable-wm-check
    desktop_spawn wm xfwm4 --compositor=off --sm-client-disable
    wm_matrix_wm_pid="$desktop_last_pid"
    wm_matrix_session_wm_ready xfwm4 || return 1
    desktop_spawn panel xfce4-panel --sm-client-disable
    wm_matrix_session_wait 30 "xfce4-panel's window" wm_matrix_listed_panel xfce4-panel || return 1
    wm_matrix_session_wait 30 "the panel's StatusNotifier host" wm_matrix_sni_host_ready ||
        return 1
    wm_matrix_session_xfce_panel_place
}

# With two displays the top panel goes on LEFT: xfconf holds the panel's output ("monitor-0",
# the first display: the panel knows no RandR monitor by its name), and the panel follows a
# change of it at once. Set once the panel has written its packaged layout.
wm_matrix_session_xfce_panel_place() {
    ((${wm_matrix_two_displays:-0})) || return 0
    xfconf-query -c xfce4-panel -p /panels/panel-1/output-name -n -t string -s monitor-0 ||
        { echo "xfconf-query could not place the panel" >&2; return 1; }
    wm_matrix_session_wait 20 "the panel on LEFT" wm_matrix_panel_on_left_top xfce4-panel
}

# True once a shown dock window of class $1 lies along the top edge of LEFT (x 0 to 959).
wm_matrix_panel_on_left_top() {
    local window
    for window in $(desktop_client_list); do
        xprop -id "$window" WM_CLASS 2>/dev/null | grep -qi "\"$1\"" || continue
        xprop -id "$window" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DOCK ||
            continue
        wm_matrix_window_geometry "$window" && [[ "$win_state" == IsViewable ]] || continue
        ((win_x == 0 && win_y == 0 && win_width > 100 && win_width <= 960)) && return 0
    done
    return 1
}

wm_matrix_session_mate() {
    export XDG_CURRENT_DESKTOP=MATE DESKTOP_SESSION=mate
    desktop_spawn settings mate-settings-daemon
    desktop_spawn wm marco --replace --sm-disable
    wm_matrix_wm_pid="$desktop_last_pid"
    wm_matrix_session_wm_ready marco || return 1
    desktop_spawn panel mate-panel
    wm_matrix_session_wait 30 "mate-panel's window" wm_matrix_listed_panel mate-panel || return 1
    wm_matrix_session_wait 30 "the notification area's StatusNotifier host" \
        wm_matrix_sni_host_ready
}

wm_matrix_session_lxqt() {
    # As startlxqt sets them: LXQt's packaged configuration (panel.conf) is under /usr/share.
    export XDG_CURRENT_DESKTOP=LXQt DESKTOP_SESSION=lxqt XDG_CONFIG_DIRS=/etc:/etc/xdg:/usr/share
    desktop_spawn wm openbox --sm-disable
    wm_matrix_wm_pid="$desktop_last_pid"
    wm_matrix_session_wm_ready openbox || return 1
    desktop_spawn panel lxqt-panel
    wm_matrix_session_wait 30 "lxqt-panel's window" wm_matrix_listed_panel lxqt-panel || return 1
    wm_matrix_session_wait 30 "the Status Notifier plugin's host" wm_matrix_sni_host_ready
}

wm_matrix_session_cinnamon() {
    export XDG_CURRENT_DESKTOP=X-Cinnamon DESKTOP_SESSION=cinnamon
    local daemon
    for daemon in xsettings keyboard background; do
        command -v "csd-$daemon" >/dev/null && desktop_spawn settings "csd-$daemon"
    done
    # Cinnamon's tray shows StatusNotifier items through this watcher, XEmbed icons by itself.
    [[ -x /usr/libexec/xapps/xapp-sn-watcher ]] &&
        desktop_spawn sn-watcher /usr/libexec/xapps/xapp-sn-watcher
    # Cinnamon is window manager and panel in one; Xvfb has no hardware OpenGL.
    LIBGL_ALWAYS_SOFTWARE=1 desktop_spawn wm cinnamon --replace
    wm_matrix_wm_pid="$desktop_last_pid"
    wm_matrix_session_wm_ready cinnamon || return 1
    # Its panel is drawn on the compositor's stage, not a window of its own: the strip it
    # reserves tells that it is there.
    wm_matrix_session_wait 60 "cinnamon's panel (its strut)" wm_matrix_panel_reserved || return 1
    wm_matrix_session_wait 60 "cinnamon's tray (XEmbed or StatusNotifier)" \
        wm_matrix_session_any_tray
}

wm_matrix_session_any_tray() {
    wm_matrix_sni_host_ready || wm_matrix_xembed_tray_ready
}

wm_matrix_session_kde() {
    export XDG_CURRENT_DESKTOP=KDE DESKTOP_SESSION=plasma KDE_FULL_SESSION=true \
        KDE_SESSION_VERSION=5
    # kded's statusnotifierwatcher module is the watcher Plasma's tray registers with.
    local kded=kded5
    command -v kded6 >/dev/null && kded=kded6
    desktop_spawn settings "$kded"
    KWIN_COMPOSE=N desktop_spawn wm kwin_x11 --replace
    wm_matrix_wm_pid="$desktop_last_pid"
    wm_matrix_session_wm_ready kwin_x11 || return 1
    QT_QUICK_BACKEND=software LIBGL_ALWAYS_SOFTWARE=1 desktop_spawn panel plasmashell --no-respawn
    wm_matrix_session_wait 60 "plasmashell's panel" wm_matrix_listed_panel plasmashell ||
        return 1
    wm_matrix_session_wait 60 "Plasma's system tray host" wm_matrix_sni_host_ready
}

wm_matrix_session_start() {
    local session="$1"
    wm_matrix_session_bus || return 1
    export DBUS_SESSION_BUS_ADDRESS="$wm_matrix_bus" XDG_SESSION_TYPE=x11
    "wm_matrix_session_$session" || return 1
    wm_matrix_wm_alive || { echo "the window manager of $session ended" >&2; return 1; }
}
