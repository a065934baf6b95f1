#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A session manager's restore (`quillon -session <id>`) must not start Quillon: the login item
# alone decides. The binary is to leave at once with status 0, opening no window.
set -u
binary=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/runtime" && chmod 700 "$scratch/runtime"
# The bound only keeps a broken build from hanging the suite; a fixed one ends long before.
HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/runtime XDG_CONFIG_HOME=$scratch/home/.config \
  XDG_DATA_HOME=$scratch/home/.local/share QT_QPA_PLATFORM=offscreen \
  timeout 60 "$binary" -session 10f2e3d4c5b6a7980 >"$scratch/out" 2>&1
status=$?
if [ "$status" -ne 0 ]; then
  echo "quillon -session ended with $status (124: still running after a minute)"
  cat "$scratch/out"
  exit 1
fi
# Nothing of a start happened: no notes folder was made.
if find "$scratch/home" -name '*.md' | grep -q .; then
  echo "quillon -session started far enough to write notes:"; find "$scratch/home"
  exit 1
fi
echo "a restored session does not start quillon"
