#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The other program of the sync storm: rewrites, touches, truncates, breaks, deletes, renames
and creates note files of one folder at random moments, like a sync client gone wild.

Usage: storm_other.py SEED FOLDER TAKEN LOG
Reads commands from stdin: "folder PATH" (the notes moved there) and "stop".
Every text it writes goes to LOG as one JSON line. Whatever it displaces or deletes is moved into
TAKEN (never destroyed), so the test can tell a text this program took from one that was lost.
Versions are displaced with renameat2(RENAME_EXCHANGE), so nothing slips between a look and a
write: whatever held the name at that instant is what ends up in TAKEN.
"""
import ctypes
import json
import os
import random
import select
import sys
import time

AT_FDCWD = -100
RENAME_NOREPLACE = 1
RENAME_EXCHANGE = 2
libc = ctypes.CDLL(None, use_errno=True)


def rename2(src, dst, flags):
    return libc.renameat2(AT_FDCWD, os.fsencode(src), AT_FDCWD, os.fsencode(dst), flags) == 0


class Other:
    def __init__(self, seed, folder, taken, log):
        self.rng = random.Random(seed)
        self.seed = seed
        self.folder = folder
        self.taken = taken
        self.log = open(log, "a", encoding="utf-8")
        self.count = 0

    def record(self, op, path, text=None):
        entry = {"t": round(time.monotonic(), 4), "op": op, "path": path}
        if text is not None:
            entry["text"] = text
        self.log.write(json.dumps(entry, ensure_ascii=False) + "\n")
        self.log.flush()

    def fresh_text(self):
        self.count += 1
        words = " ".join("w%d" % self.rng.randrange(1000) for _ in range(self.rng.randrange(1, 12)))
        return "o%d-%d %s\n" % (self.seed, self.count, words)

    def notes(self):
        try:
            names = sorted(n for n in os.listdir(self.folder)
                           if n.lower().endswith(".md") and not n.startswith("."))
        except OSError:
            return []
        return [os.path.join(self.folder, n) for n in names]

    def take(self, path, why):
        """Moves whatever is at path into TAKEN, atomically."""
        self.count += 1
        dest = os.path.join(self.taken, "%d-%s" % (self.count, why))
        if rename2(path, dest, RENAME_NOREPLACE):
            self.record("took", os.path.basename(path) + " -> " + os.path.basename(dest))
            return True
        return False

    def put(self, path, data, text, op):
        """Puts data at path; the version it displaces goes to TAKEN."""
        self.count += 1
        tmp = os.path.join(self.folder, ".storm-%d" % self.count)
        try:
            with open(tmp, "xb") as f:
                f.write(data)
        except OSError:
            return
        if rename2(tmp, path, RENAME_EXCHANGE):
            self.record(op, path, text)
            self.take(tmp, "displaced")
        elif rename2(tmp, path, RENAME_NOREPLACE):
            self.record(op, path, text)
        else:
            self.take(tmp, "unused")

    def step(self):
        notes = self.notes()
        roll = self.rng.random()
        if not notes or roll < 0.15:
            text = self.fresh_text()
            name = "other %d-%d.md" % (self.seed, self.count)
            self.put(os.path.join(self.folder, name), text.encode(), text, "create")
            return
        path = self.rng.choice(notes)
        if roll < 0.45:
            text = self.fresh_text()
            self.put(path, text.encode(), text, "rewrite")
        elif roll < 0.60:
            try:
                os.utime(path)
                self.record("touch", path)
            except OSError:
                pass
        elif roll < 0.70:
            self.put(path, b"", "", "truncate")
        elif roll < 0.78:
            self.put(path, b"\xff\xfe broken \xc3\x28 %d" % self.count, None, "invalid")
        elif roll < 0.88:
            self.take(path, "deleted")
        else:
            self.count += 1
            to = os.path.join(self.folder, "renamed %d-%d.md" % (self.seed, self.count))
            if rename2(path, to, RENAME_NOREPLACE):
                self.record("rename", path + " -> " + to)

    def command(self, line):
        line = line.strip()
        if line.startswith("folder "):
            self.folder = line[len("folder "):]
            self.record("folder", self.folder)
            return True
        return line != "stop"

    def run(self):
        buffered = b""
        while True:
            wait = self.rng.uniform(0.005, 0.06)
            ready, _, _ = select.select([sys.stdin.buffer], [], [], wait)
            if ready:
                chunk = os.read(sys.stdin.fileno(), 4096)
                if not chunk:
                    return
                buffered += chunk
                while b"\n" in buffered:
                    line, buffered = buffered.split(b"\n", 1)
                    if not self.command(os.fsdecode(line)):
                        return
                continue
            self.step()


if __name__ == "__main__":
    seed, folder, taken, log = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    os.makedirs(taken, exist_ok=True)
    Other(seed, folder, taken, log).run()
    print("done", flush=True)
