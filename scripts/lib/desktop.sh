# Sourced by the scripts: a private X desktop that the developer's own session never sees.
#
#   desktop_start [--bare]   Xvfb on a free display (-displayfd), then, unless --bare, openbox,
#                            the xcompmgr compositor and a trayer tray at the top right. DISPLAY,
#                            HOME, XDG_* point at a private folder ($desktop_folder; the runtime
#                            folder has mode 0700). --bare: only Xvfb and the compositor, no
#                            window manager and no tray.
#   desktop_spawn NAME CMD…  starts CMD in the background (log: $desktop_folder/NAME.log) with
#                            this shell's standard input; its PID is remembered and returned in
#                            $desktop_last_pid.
#   desktop_open_window CMD… starts a client and waits until the window manager manages its
#                            window; the window id is in $desktop_last_window.
#   desktop_wait SECONDS CMD…  polls CMD until it succeeds; fails after SECONDS.
#   desktop_frame WINDOW     WINDOW's outer frame in frame_x, frame_y, frame_width, frame_height.
#   desktop_screenshot FILE [MARGIN WINDOW…]  the screen as PNG, or only the part around the
#                            windows' frames, MARGIN pixels wider.
#   VORMELO_TRAY_TINT, VORMELO_TRAY_ALPHA  the tray's colour (default 0x202020) and how much of
#                            the desktop shows through it (0 opaque ... 255 clear; default 60),
#                            to see the tray icon on a light panel and on a dark one.
#   desktop_stop             ends every process started here, newest first, by PID, and removes
#                            the private folder (kept when VORMELO_KEEP_DESKTOP=1). Meant for
#                            `trap desktop_stop EXIT`.

desktop_pids=()
desktop_folder=""
desktop_last_pid=""
desktop_last_window=""

desktop_wait() {
    local seconds="$1"
    shift
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        if ((SECONDS >= deadline)); then
            return 1
        fi
        sleep 0.02
    done
}

desktop_spawn() {
    local name="$1"
    shift
    # setpriv: the process ends with this shell even if the shell is killed. "<&0": it reads
    # what the caller gives it (a background command would otherwise read /dev/null).
    setpriv --pdeathsig TERM "$@" <&0 >>"$desktop_folder/$name.log" 2>&1 &
    desktop_last_pid=$!
    desktop_pids+=("$desktop_last_pid")
}

# The window named by a root property that also names itself (EWMH _NET_SUPPORTING_WM_CHECK).
desktop_window_manager_ready() {
    local check self
    check="$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '/window id/ {print $NF}')"
    [[ -n "$check" ]] || return 1
    self="$(xprop -id "$check" _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '/window id/ {print $NF}')"
    [[ "$self" == "$check" ]]
}

desktop_client_list() {
    xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*' || true
}

desktop_has_named_window() {
    xwininfo -root -tree 2>/dev/null | grep -q "\"$1\""
}

# A private Xvfb on a free display, with private folders (named PREFIX-XXXXXX) that HOME and
# XDG_* point at; DISPLAY names the server.
desktop_server_start() {
    desktop_folder="$(mktemp -d "${TMPDIR:-/tmp}/$1-XXXXXX")"
    mkdir -p "$desktop_folder"/{home,config,data,cache,share,openbox-config}
    mkdir -m 0700 "$desktop_folder/runtime"

    # -displayfd: the server picks a free display and writes its number once it accepts clients.
    setpriv --pdeathsig TERM Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset \
        3>"$desktop_folder/display" >"$desktop_folder/xvfb.log" 2>&1 &
    desktop_pids+=($!)
    if ! desktop_wait 10 grep -q '^[0-9]' "$desktop_folder/display"; then
        echo "Xvfb did not start; see $desktop_folder/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$(head -n1 "$desktop_folder/display")"
    export HOME="$desktop_folder/home"
    export XDG_CONFIG_HOME="$desktop_folder/config"
    export XDG_DATA_HOME="$desktop_folder/data"
    export XDG_CACHE_HOME="$desktop_folder/cache"
    export XDG_RUNTIME_DIR="$desktop_folder/runtime"
    unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS XAUTHORITY WAYLAND_DISPLAY
}

desktop_start() {
    local bare=0
    [[ "${1:-}" == "--bare" ]] && bare=1
    desktop_server_start vormelo-desktop || return 1

    if ((bare == 0)); then
        # An empty configuration folder: openbox reads its system defaults, not the developer's.
        XDG_CONFIG_HOME="$desktop_folder/openbox-config" desktop_spawn openbox openbox --sm-disable
        if ! desktop_wait 10 desktop_window_manager_ready; then
            echo "openbox did not start; see $desktop_folder/openbox.log" >&2
            return 1
        fi
    fi
    # xcompmgr names its selection-owner window once it is the compositing manager.
    desktop_spawn xcompmgr xcompmgr -c
    if ! desktop_wait 10 desktop_has_named_window xcompmgr; then
        echo "xcompmgr did not start; see $desktop_folder/xcompmgr.log" >&2
        return 1
    fi
    if ((bare == 0)); then
        # A tray across the top right that reserves its strip of the work area.
        desktop_spawn trayer trayer --edge top --align right --widthtype request --height 24 \
            --SetDockType true --SetPartialStrut true --transparent true \
            --alpha "${VORMELO_TRAY_ALPHA:-60}" --tint "${VORMELO_TRAY_TINT:-0x202020}"
        # Managed by openbox: it is in the client list, which also shows that openbox manages
        # new windows by now.
        if ! desktop_wait 10 desktop_tray_managed; then
            echo "trayer did not start; see $desktop_folder/trayer.log" >&2
            return 1
        fi
    fi
}

desktop_tray_managed() {
    local window
    for window in $(desktop_client_list); do
        xprop -id "$window" WM_CLASS 2>/dev/null | grep -q '"trayer"' && return 0
    done
    return 1
}

desktop_open_window() {
    desktop_clients_before="$(desktop_client_list)"
    desktop_last_window=""
    desktop_spawn clients "$@"
    if ! desktop_wait 10 desktop_find_new_window; then
        echo "no window from: $*" >&2
        return 1
    fi
}

desktop_find_new_window() {
    local window
    for window in $(desktop_client_list); do
        if ! grep -qx "$window" <<<"$desktop_clients_before"; then
            desktop_last_window="$window"
            return 0
        fi
    done
    return 1
}

# The window's outer frame (decorations included, EWMH _NET_FRAME_EXTENTS) in frame_x, frame_y,
# frame_width, frame_height.
desktop_frame() {
    local window="$1" info left=0 right=0 top=0 bottom=0 extents
    info="$(xwininfo -id "$window")" || return 1
    frame_x="$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")"
    frame_y="$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")"
    frame_width="$(awk '/^ *Width:/ {print $NF}' <<<"$info")"
    frame_height="$(awk '/^ *Height:/ {print $NF}' <<<"$info")"
    extents="$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '[0-9, ]*$' || true)"
    if [[ "$extents" == *,*,*,* ]]; then
        IFS=', ' read -r left right top bottom <<<"$extents"
    fi
    frame_x=$((frame_x - left)) frame_y=$((frame_y - top))
    frame_width=$((frame_width + left + right)) frame_height=$((frame_height + top + bottom))
}

desktop_screenshot() {
    local file="$1" margin="${2:-0}"
    shift 2 || shift $#
    mkdir -p "$(dirname "$file")"
    if (($# == 0)); then
        import -window root "$file"
        return
    fi
    # The union of the windows' frames, widened by the margin and kept on the screen.
    local window left=100000 top=100000 right=0 bottom=0 screen_w screen_h
    for window in "$@"; do
        desktop_frame "$window" || return 1
        ((frame_x < left)) && left=$frame_x
        ((frame_y < top)) && top=$frame_y
        ((frame_x + frame_width > right)) && right=$((frame_x + frame_width))
        ((frame_y + frame_height > bottom)) && bottom=$((frame_y + frame_height))
    done
    read -r screen_w screen_h < <(xwininfo -root | awk '/^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print w, h}')
    left=$((left - margin < 0 ? 0 : left - margin))
    top=$((top - margin < 0 ? 0 : top - margin))
    right=$((right + margin > screen_w ? screen_w : right + margin))
    bottom=$((bottom + margin > screen_h ? screen_h : bottom + margin))
    import -window root -crop "$((right - left))x$((bottom - top))+${left}+${top}" +repage "$file"
}

desktop_stop() {
    local i pid
    for ((i = ${#desktop_pids[@]} - 1; i >= 0; i--)); do
        pid="${desktop_pids[i]}"
        kill -TERM "$pid" 2>/dev/null || continue
        for _ in $(seq 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.02
        done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    desktop_pids=()
    if [[ -n "$desktop_folder" && "${VORMELO_KEEP_DESKTOP:-0}" != 1 ]]; then
        rm -rf "$desktop_folder"
    fi
}
