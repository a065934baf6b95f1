# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the shell tests that drive a real program: a private X session on Xvfb with openbox
# and trayer, a home folder of its own, and every process it starts stopped by id on exit.
#   x_session_start            Xvfb, a session bus, openbox, trayer; sets DISPLAY, HOME, the XDG
#                              folders and DBUS_SESSION_BUS_ADDRESS
#   x_session_spawn <cmd…>     runs a command in the background, stopped at exit
#   wait_for <what> <cmd…>     polls the command until it succeeds ($X_TIMEOUT seconds, default 60)
X_TIMEOUT=${X_TIMEOUT:-60}
x_work=$(mktemp -d)
x_pids=()

x_session_stop() {
  local i
  for ((i = ${#x_pids[@]} - 1; i >= 0; i--)); do kill "${x_pids[i]}" 2>/dev/null || true; done
  for i in "${x_pids[@]}"; do wait "$i" 2>/dev/null || true; done
  rm -rf "$x_work"
}
trap x_session_stop EXIT

wait_for() {
  local what=$1 deadline=$((SECONDS + X_TIMEOUT))
  shift
  until "$@" >/dev/null 2>&1; do
    if [ $SECONDS -ge $deadline ]; then echo "FAIL: $what"; return 1; fi
    sleep 0.2
  done
}

x_session_spawn() {
  "$@" >>"$x_work/session.log" 2>&1 &
  x_pids+=($!)
}

x_session_start() {
  # Xvfb picks a free display and writes its number once it is ready.
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$x_work/display" 2>/dev/null &
  x_pids+=($!)
  wait_for "Xvfb reported no display" test -s "$x_work/display"
  export DISPLAY=":$(head -1 "$x_work/display")"
  # A home of its own, and no session bus of the developer's desktop.
  export HOME=$x_work/home XDG_CONFIG_HOME=$x_work/home/.config
  export XDG_DATA_HOME=$x_work/home/.local/share XDG_STATE_HOME=$x_work/home/.local/state
  export XDG_RUNTIME_DIR=$x_work/run TMPDIR=$x_work/tmp QT_QPA_PLATFORM=xcb
  mkdir -p "$HOME" "$TMPDIR" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  # A session bus of its own. Without any, libdbus in a program would fork dbus-launch to start
  # one, and under AddressSanitizer that child can spin for good on a lock held at the fork.
  unset DBUS_SESSION_BUS_ADDRESS
  dbus-daemon --session --fork --print-address=4 --print-pid=5 \
    4>"$x_work/bus.address" 5>"$x_work/bus.pid"
  export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$x_work/bus.address")
  x_pids+=("$(head -1 "$x_work/bus.pid")")
  x_session_spawn openbox
  wait_for "openbox does not manage the screen" \
    bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
  x_session_spawn trayer --edge top --align right --widthtype pixel --width 120 --height 24 \
    --SetDockType true --SetPartialStrut false
  wait_for "trayer did not start" xdotool search --classname trayer
}
