# Sourced by the scripts that drive Dalvira in a real X server.
# start_xvfb WxH: starts Xvfb on a free display, exports DISPLAY and sets XVFB_PID. The program
# is held to X: a platform left in the environment (offscreen, from a shell that runs the window
# tests) or a Wayland desktop around the script would otherwise take it away from that display.
start_xvfb() {
    export QT_QPA_PLATFORM=xcb
    local fifo
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    XVFB_PID=$!
    local number
    read -r -t 20 number <"$fifo" || { rm -f "$fifo"; echo "Xvfb did not start" >&2; return 1; }
    rm -f "$fifo"
    export DISPLAY=":$number"
}
