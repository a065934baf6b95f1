#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Pictures of the popup under xfwm4 and xfce4-panel, as a person meets it: the first hot key
after start with the panel at the top and at the bottom, and an opening after a click on a row,
Escape and a click into another window, and the list's focus frame after a click on a row.
  screenshots.py <quillon> <folder>"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from person_day import Day  # noqa: E402
from xfce_session import XfceSession  # noqa: E402


def shoot(binary, folder, edge, actions, name):
    session = XfceSession(edge)
    try:
        session.start()
        day = Day(session, binary, 1)
        day.start()
        for action in actions:
            day.do(action)
        state = day.state()
        path = os.path.join(folder, name)
        session.screenshot(path)
        print("%s: %s" % (path, state and {k: state[k] for k in ("focus", "query", "listed")}))
    finally:
        session.stop()


def main():
    binary, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    shoot(binary, folder, "top", ["hotkey"], "first-hotkey-top-panel.png")
    shoot(binary, folder, "bottom", ["hotkey"], "first-hotkey-bottom-panel.png")
    shoot(binary, folder, "top", ["hotkey", "ctrl_n", "word", "escape", "hotkey", "row",
                                  "escape", "other_window", "hotkey"],
          "reopen-after-list-click.png")
    shoot(binary, folder, "top", ["hotkey", "ctrl_n", "word", "escape", "hotkey", "row"],
          "list-has-the-keyboard.png")
    return 0


if __name__ == "__main__":
    sys.exit(main())
