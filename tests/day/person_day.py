#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A person's day with Quillon under xfwm4 and xfce4-panel, driven with real input (XTEST through
xdotool) on the real binary: hot key, tray click, a click on a row, Ctrl+Tab, Escape, a click into
another window, a word typed, Return, Ctrl+N, Ctrl+A with Backspace, and another program
rewriting or deleting the note in the editor. After every step one invariant holds: each word
typed into the popup is in the search field, or in the file of the note the editor shows while
the list shows that note; and no word already on disk is lost, unless the person or the other
program removed it.

The fixed cases (the faults seen in a day of use) run first, then random steps, seeded:
  person_day.py <quillon> [--steps N] [--seed S]     (QUILLON_DAY_SEED also sets the seed)
A broken invariant prints the seed and the steps so far; the same seed replays them."""

import argparse
import glob
import json
import os
import random
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xfce_session import SCREEN, SessionError, XfceSession, wait_for  # noqa: E402

SKIP = 77
TOOLS = ("Xvfb", "xfwm4", "xfce4-panel", "dbus-daemon", "dbus-send", "xdotool", "xprop",
         "xwininfo", "xmessage")
# Where the popup's parts lie, from its top-left corner (the list's rows are 38 pixels high).
FIRST_ROW_Y = 62
ROW_HEIGHT = 38
ROW_X = 110
# Seconds a person's pointer takes to travel to the panel (not a wait for the app).
POINTER_TRAVEL = 0.5
ACTIONS = ["hotkey", "tray", "row", "ctrl_tab", "escape", "other_window", "word", "word",
           "word", "return", "ctrl_n", "clear", "rewrite", "delete"]


class Broken(Exception):
    pass


class Day:
    def __init__(self, session, binary, seed):
        self.session = session
        self.binary = binary
        self.seed = seed
        self.random = random.Random(seed)
        self.steps = []
        self.words = 0
        self.ledger = {}  # word -> the file it was saved in
        self.log_offset = 0
        self.folder = os.path.join(session.env["XDG_DATA_HOME"], "Quillon", "Notes")

    # --- the app and its state ---------------------------------------------------------------

    def start(self):
        self.app_log = os.path.join(self.session.work, "quillon.log")
        self.app = self.session.spawn(
            [self.binary], stdout=open(self.app_log, "ab"),
            extra_env={"QT_LOGGING_RULES": "quillon.app.debug=true;quillon.app.state.debug=true"})
        wait_for("the app's icon did not reach the panel", self._icon_registered)
        self.other = self.session.spawn(["xmessage", "-geometry", "+40+300",
                                         "Another program's window"])
        wait_for("no other window", lambda: self._xdotool("search", "--name",
                                                          "^xmessage$").strip())

    def _icon_registered(self):
        reply = self.session.run(["dbus-send", "--session", "--print-reply",
                                  "--dest=org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                  "org.freedesktop.DBus.Properties.Get",
                                  "string:org.kde.StatusNotifierWatcher",
                                  "string:RegisteredStatusNotifierItems"])
        return "StatusNotifierItem" in reply.stdout or ":1." in reply.stdout

    def _xdotool(self, *args):
        return self.session.run(["xdotool", *args]).stdout

    def popup_window(self):
        ids = self._xdotool("search", "--onlyvisible", "--classname", "quillon").split()
        for window in ids:
            rect = self.window_rect(window)
            if rect[2] >= 300:
                return window, rect
        return None, None

    def window_rect(self, window):
        info = self.session.run(["xwininfo", "-id", window]).stdout
        values = {}
        for line in info.splitlines():
            if ":" in line:
                key, _, value = line.partition(":")
                values[key.strip()] = value.strip()
        try:
            return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                    int(values["Width"]), int(values["Height"]))
        except (KeyError, ValueError):
            return (0, 0, 0, 0)

    def is_open(self):
        return self.popup_window()[0] is not None

    def state(self):
        """The app's state, read in step with the keys sent before (the probe is a key too);
        None while the popup is closed."""
        if not self.is_open():
            return None
        before = self._state_lines()
        self._xdotool("key", "--clearmodifiers", "ctrl+shift+F12")
        try:
            lines = wait_for("", lambda: self._state_lines()[len(before):] or None, 15)
        except SessionError:
            active = self._xdotool("getactivewindow", "getwindowname").strip()
            raise Broken("no answer to the state probe (active window: %r)" % active)
        return json.loads(lines[-1])

    def _state_lines(self):
        with open(self.app_log, encoding="utf-8", errors="replace") as log:
            return [line[line.index("{"):] for line in log
                    if line.startswith("quillon.app.state: state {")]

    def note_files(self):
        return sorted(glob.glob(os.path.join(self.folder, "*.md")))

    @staticmethod
    def read(path):
        try:
            with open(path, encoding="utf-8", errors="replace") as note:
                return note.read()
        except OSError:
            return ""

    # --- the person's actions ----------------------------------------------------------------

    def toggle_and_wait(self, keys=None, click=None):
        was_open = self.is_open()
        if keys:
            self._xdotool("key", "--clearmodifiers", keys)
        else:
            self._xdotool("mousemove", str(click[0]), str(click[1]), "click", "1")
        try:
            wait_for("the popup did not %s" % ("close" if was_open else "open"),
                     lambda: self.is_open() != was_open, 10)
        except SessionError as error:
            raise Broken(str(error))

    def hotkey(self):
        self.toggle_and_wait(keys="ctrl+alt+n")

    def tray(self):
        # A hand takes a moment to reach the panel: the app takes a click that follows its own
        # close within 0.4 s for the same click that closed it (the panel activating first).
        time.sleep(POINTER_TRAVEL)
        self.toggle_and_wait(click=self.session.tray_icon_point())

    def row(self):
        window, rect = self.popup_window()
        if not window:
            return
        state = self.state()
        if not state["rows"]:
            return
        index = self.random.randrange(min(state["rows"], 8))
        self._xdotool("mousemove", str(rect[0] + ROW_X),
                      str(rect[1] + FIRST_ROW_Y + index * ROW_HEIGHT), "click", "1")

    def ctrl_tab(self):
        self._xdotool("key", "--clearmodifiers", "ctrl+Tab")

    def escape(self):
        state = self.state()
        if not state:
            return
        if not state["message"]:
            self._xdotool("key", "--clearmodifiers", "Escape")
            wait_for("Escape did not close the popup", lambda: not self.is_open(), 10)
            return
        # The first Escape closes the store's message, the next one the popup. An outside change
        # made just before (a second note deleted) may bring the same words again once more.
        for _ in range(2):
            self._xdotool("key", "--clearmodifiers", "Escape")
            after = self.state()
            if not after or after["message"] != state["message"]:
                return
        raise Broken("Escape did not close the message %r" % state["message"])

    def other_window(self):
        window = self._xdotool("search", "--name", "^xmessage$").split()
        if not window:
            return
        rect = self.window_rect(window[0])
        self._xdotool("mousemove", str(rect[0] + 10), str(rect[1] + 5), "click", "1")
        wait_for("a click elsewhere did not close the popup", lambda: not self.is_open(), 10)

    def word(self):
        before = self.state()
        self.words += 1
        word = "w%04dq%d" % (self.words, self.seed % 1000)
        self._xdotool("type", "--clearmodifiers", "--delay", "12", word)
        after = self.state()
        if before is None:
            return  # typed into another program
        if word in after["query"]:
            return
        if after["focus"] == "editor" and after["listed"] and after["shown"]:
            # Saved a moment later; where the note was removed meanwhile, the text goes to a copy
            # that the editor then shows.
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                if after["listed"] and word in self.read(after["shown"]):
                    self.ledger[word] = after["shown"]
                    return
                time.sleep(0.2)
                after = self.state() or after
            where = [p for p in self.note_files() if word in self.read(p)]
            raise Broken("%r typed in the editor is not in the note it shows, but in %s; "
                         "state after: %s" % (word, where, after))
        raise Broken("%r went nowhere the person sees: before %s, after %s" % (word, before,
                                                                             after))

    def pointer_mid(self):
        self._xdotool("mousemove", str(SCREEN[0] // 2), str(SCREEN[1] // 2))

    def placed_by_panel(self):
        """Before the tray's place is known: against the panel at its right end, not at the
        pointer."""
        _, rect = self.popup_window()
        if not rect:
            raise Broken("the popup is not open")
        free = self.session.workarea()
        against = (rect[1] == free[1] if self.session.panel_edge == "top"
                   else rect[1] + rect[3] == free[1] + free[3])
        if rect[0] + rect[2] != free[0] + free[2] or not against:
            raise Broken("the popup opened at %s, not against the %s panel's right end" % (
                rect, self.session.panel_edge))

    def ret(self):
        self._xdotool("key", "--clearmodifiers", "Return")

    def ctrl_n(self):
        self._xdotool("key", "--clearmodifiers", "ctrl+n")

    def clear(self):
        state = self.state()
        self._xdotool("key", "--clearmodifiers", "ctrl+a", "BackSpace")
        if state and state["focus"] == "editor" and state["shown"]:
            # The person emptied the note they see: its words go, knowingly.
            self.forget(state["shown"])

    def other_program(self, delete):
        state = self.state()
        path = state["shown"] if state and state["shown"] else None
        if not path:
            files = self.note_files()
            if not files:
                return
            path = self.random.choice(files)
        if not os.path.exists(path):
            return
        self.forget(path)
        if delete:
            os.remove(path)
        else:
            temporary = path + ".tmp~"
            with open(temporary, "w", encoding="utf-8") as note:
                note.write("Bản từ nơi khác %d\n" % self.random.randrange(10**6))
            os.replace(temporary, path)

    def rewrite(self):
        self.other_program(delete=False)

    def delete(self):
        self.other_program(delete=True)

    def forget(self, path):
        for word in [w for w, p in self.ledger.items() if p == path]:
            del self.ledger[word]

    # --- the invariant and the run -----------------------------------------------------------

    def check_disk(self):
        texts = {path: self.read(path) for path in self.note_files()}
        everything = "\n".join(texts.values())
        lost = []
        for word, path in self.ledger.items():
            if word not in everything:
                lost.append(word)
            elif word not in texts.get(path, ""):
                # Kept in another file (a conflict copy): it lives there from now on.
                self.ledger[word] = next(p for p, t in texts.items() if word in t)
        if lost:
            raise Broken("words on disk are gone: %s" % ", ".join(lost))

    def do(self, action):
        self.steps.append(action)
        try:
            getattr(self, "ret" if action == "return" else action)()
        except SessionError as error:
            raise Broken(str(error))
        self.check_disk()

    def run_case(self, name, actions):
        for action in actions:
            try:
                self.do(action)
            except Broken as broken:
                raise Broken("case %s, after %s: %s" % (name, " ".join(self.steps), broken))
        self.close()
        self.steps = []

    def close(self):
        while self.is_open():
            self.escape()

    def run_random(self, count):
        for step in range(count):
            if step and step % 250 == 0:
                print("%d random steps passed" % step, flush=True)
            action = self.random.choice(ACTIONS)
            try:
                self.do(action)
            except Broken as broken:
                raise Broken("seed %d, step %d (%s): %s\n  steps: %s" % (
                    self.seed, len(self.steps), action, broken, " ".join(self.steps)))


# The faults of a day of use, each as the steps that showed it.
FIXED_CASES = [
    ("the list had the keyboard", ["hotkey", "row", "escape", "other_window", "hotkey", "word"]),
    ("Ctrl+Tab left it on a button", ["hotkey", "row", "return", "ctrl_tab", "escape", "hotkey",
                                      "word"]),
    ("Return with nothing found", ["hotkey", "word", "return", "word"]),
    ("a query left from before", ["hotkey", "word", "escape", "tray", "word"]),
    ("Ctrl+A, Backspace after reopening from the tray",
     ["hotkey", "row", "return", "word", "escape", "tray", "clear", "word"]),
    ("the open note deleted by another program", ["hotkey", "ctrl_n", "word", "delete", "word"]),
    ("the open note rewritten by another program", ["hotkey", "row", "return", "word", "rewrite",
                                                    "word"]),
    ("the first hot key", ["pointer_mid", "hotkey", "placed_by_panel", "word"]),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--steps", type=int, default=200)
    parser.add_argument("--seed", type=int,
                        default=int(os.environ.get("QUILLON_DAY_SEED", "0")) or None)
    parser.add_argument("--panel", default="top", choices=("top", "bottom"))
    arguments = parser.parse_args()
    missing = [tool for tool in TOOLS if not any(
        os.access(os.path.join(folder, tool), os.X_OK)
        for folder in os.environ.get("PATH", "").split(os.pathsep))]
    if missing:
        print("SKIP: not installed: " + ", ".join(missing))
        return SKIP
    # Stopped from outside (a time limit): the session's processes are stopped all the same.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    seed = arguments.seed or random.SystemRandom().randrange(1, 2**31)
    print("QUILLON_DAY_SEED=%d" % seed, flush=True)
    session = XfceSession(arguments.panel)
    try:
        session.start()
        day = Day(session, arguments.binary, seed)
        day.start()
        # The first hot key of the session first: the popup opens by the panel.
        day.run_case(*FIXED_CASES[-1])
        for case in FIXED_CASES[:-1]:
            day.run_case(*case)
        print("fixed cases passed", flush=True)
        day.run_random(arguments.steps)
        print("%d random steps passed, %d words typed" % (arguments.steps, day.words))
        return 0
    except (Broken, SessionError) as failure:
        print("FAIL: %s" % failure)
        shot = os.environ.get("QUILLON_DAY_FAILURE_SHOT")
        if shot:
            session.screenshot(shot)
        for name in ("session.log", "quillon.log"):
            path = os.path.join(session.work, name)
            if os.path.exists(path):
                tail = open(path, errors="replace").read()[-4000:]
                print("--- %s (end) ---\n%s" % (name, tail))
        return 1
    finally:
        session.stop()


if __name__ == "__main__":
    sys.exit(main())
