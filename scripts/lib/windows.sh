# Sourced by the scripts that drive Dalvira in a real X server: waiting on what the screen
# shows, never for a fixed time. X delivers each window's input in the order it was sent, so a
# script waits only where the program must first do something it can see: open a window, take
# the keyboard, fill the clipboard, exit.

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# poll SECONDS PAUSE command...: runs the command until it succeeds, PAUSE seconds apart (0
# polls tightly, for timings), for at most SECONDS, passing its output on; fails if it never does.
poll() {
    local deadline=$(( $(now_ms) + $1 * 1000 )) pause=$2
    shift 2
    until "$@"; do
        [ "$(now_ms)" -lt "$deadline" ] || return 1
        [ "$pause" = 0 ] || sleep "$pause"
    done
}

# visible_window REGEX [ID]: prints the id of a visible window whose name matches, other than
# ID; fails if there is none.
visible_window() {
    local id
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -vx "${2:-none}" | head -1 || true)
    [ -n "$id" ] && echo "$id"
}

# wait_window REGEX [ID]: the id of such a window once it is on screen (at most 20 s).
wait_window() { poll 20 0.05 visible_window "$@"; }

# has_focus ID: the window has the keyboard.
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# focused_window REGEX [ID]: as wait_window, once the window also has the keyboard: keys sent
# before then would go to whichever window had it.
focused_window() {
    local id
    id=$(wait_window "$@") && poll 10 0.05 has_focus "$id" && echo "$id"
}

# off_screen ID: the window is closed or hidden.
off_screen() { ! xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }

# exited PID: the process has ended.
exited() { ! kill -0 "$1" 2>/dev/null; }

# clipboard_picture FILE: the clipboard holds a PNG picture, now written to FILE.
clipboard_picture() { xclip -selection clipboard -t image/png -o >"$1" 2>/dev/null && [ -s "$1" ]; }

# wm_ready: a window manager has taken charge of the screen.
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
