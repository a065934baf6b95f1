#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts an installed quillon in a private X session with an XEmbed tray (trayer) and waits for
# its tray icon: a small visible window of class "quillon". Everything is stopped by process id.
# Usage: installed-tray.sh [program]   (default: quillon from PATH)
set -euo pipefail
program=${1:-quillon}
source "$(dirname "$0")/../../scripts/x-session.sh"
x_session_start

"$program" >"$x_work/quillon.log" 2>&1 &
app=$!
x_pids+=("$app")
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
  cat "$x_work/quillon.log"
  exit 1
fi
echo "PASS: $program shows its tray icon at $(tray_icon)"
