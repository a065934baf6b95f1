#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Vietnamese typed fast through a real input method: an IBus daemon with the Unikey engine (Telex)
# in a private X session, Quillon started with QT_IM_MODULE=ibus, 27 keys sent 1 ms apart into a
# new note. The saved file must hold exactly the composed words. Skipped (77) without IBus.
# Usage: ibus-typing.sh <quillon binary>
set -euo pipefail
bin=$1
for tool in ibus-daemon ibus dbus-daemon Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -d /usr/share/ibus-unikey ] || [ -e /usr/lib/ibus/ibus-engine-unikey ] ||
  { echo "SKIP: ibus-unikey is not installed"; exit 77; }
# The X session comes with a session bus of its own, which IBus needs.
source "$(dirname "$0")/../../scripts/x-session.sh"
x_session_start
notes=$XDG_DATA_HOME/Quillon/Notes
mkdir -p "$notes"
printf 'Ghi chú cũ' >"$notes/old.md"

x_session_spawn ibus-daemon --replace --panel=disable --emoji-extension=disable
# Setting the engine reports a failure where setxkbmap cannot run (Xvfb), yet takes effect.
wait_for "IBus has no Unikey engine" bash -c 'ibus engine Unikey; [ "$(ibus engine)" = Unikey ]'

QT_IM_MODULE=ibus x_session_spawn "$bin" --toggle
app=$!
popup_active() { [ "$(xdotool getactivewindow getwindowname)" = Quillon ]; }
wait_for "the popup is not the active window" popup_active

xdotool key ctrl+n
new_note() { ls "$notes" | grep -vx old.md; }
wait_for "Ctrl+N made no note" new_note
note=$notes/$(new_note)
holds() { [ "$(cat "$note")" = "$1" ]; }

# One word first: once it arrives composed, the input method is attached to the editor.
xdotool type "dd "
if ! wait_for "the first word did not arrive" bash -c "[ -s '$note' ]"; then exit 1; fi
wait_for "the input method did not compose dd into đ: [$(cat "$note")]" holds "đ "

xdotool type --delay 1 "hoom nay trowif ddejp quas "
expected="đ hôm nay trời đẹp quá "
if ! wait_for "fast typing" holds "$expected"; then
  echo "expected [$expected], saved [$(cat "$note")]"
  exit 1
fi
# SIGTERM quits in order: any other exit code (a sanitizer's report at exit) is a fault.
kill -TERM "$app"
if wait "$app"; then code=0; else code=$?; fi
if [ "$code" -ne 0 ]; then
  echo "FAIL: Quillon ended with code $code; its output:"
  tail -n 40 "$x_work/session.log"
  exit 1
fi
echo "PASS: [$expected] saved exactly"
