#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts an installed quillon on a fresh Xvfb with openbox and trayer (an XEmbed tray) and waits
# for its tray icon: a small visible window of class "quillon". Everything it starts is stopped
# by process id. Usage: installed-tray.sh [program]   (default: quillon from PATH)
set -euo pipefail
program=${1:-quillon}
timeout=${QUILLON_TRAY_TIMEOUT:-60}
work=$(mktemp -d)
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Waits until the command succeeds, at most $timeout seconds.
wait_for() {
  local what=$1 deadline=$((SECONDS + timeout))
  shift
  until "$@" >/dev/null 2>&1; do
    if [ $SECONDS -ge $deadline ]; then echo "FAIL: $what"; return 1; fi
    sleep 0.2
  done
}

# Xvfb picks a free display and writes its number once it is ready.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
wait_for "Xvfb reported no display" test -s "$work/display"
export DISPLAY=":$(head -1 "$work/display")"

# A home of its own, and no session bus of the developer's desktop.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/run TMPDIR=$work/tmp QT_QPA_PLATFORM=xcb
unset DBUS_SESSION_BUS_ADDRESS
mkdir -p "$HOME" "$TMPDIR" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for "openbox does not manage the screen" \
  bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
trayer --edge top --align right --widthtype pixel --width 120 --height 24 --SetDockType true \
  --SetPartialStrut false >"$work/trayer.log" 2>&1 &
pids+=($!)
wait_for "trayer did not start" xdotool search --classname trayer

"$program" >"$work/quillon.log" 2>&1 &
pids+=($!)
app=$!
tray_icon() {
  local id
  for id in $(xdotool search --onlyvisible --classname quillon 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    if [ "$WIDTH" -gt 1 ] && [ "$WIDTH" -le 64 ] && [ "$HEIGHT" -le 64 ]; then
      echo "${WIDTH}x${HEIGHT}+${X}+${Y}"
      return 0
    fi
  done
  return 1
}
if ! wait_for "no tray icon of $program" tray_icon; then
  kill -0 "$app" 2>/dev/null || echo "$program ended"
  cat "$work/quillon.log"
  exit 1
fi
echo "PASS: $program shows its tray icon at $(tray_icon)"
