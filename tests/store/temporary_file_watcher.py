# SPDX-License-Identifier: GPL-3.0-or-later
"""Plays another local user watching a notes folder: every hidden temporary file of a save that
appears there is opened at once. Prints READY once watching; when standard input closes, reads
each file it managed to open and prints OPENED <name> <first bytes>, then SEEN <count> of the
temporary files it saw appear."""
import ctypes
import os
import select
import struct
import sys

IN_MOVED_TO = 0x00000080
IN_CREATE = 0x00000100

folder = os.fsencode(sys.argv[1])
libc = ctypes.CDLL(None, use_errno=True)
events = libc.inotify_init1(os.O_CLOEXEC)
if events < 0 or libc.inotify_add_watch(events, folder, IN_CREATE | IN_MOVED_TO) < 0:
    print("CANNOT WATCH", os.strerror(ctypes.get_errno()), flush=True)
    sys.exit(1)
print("READY", flush=True)

seen = 0
opened = []
stdin = sys.stdin.fileno()
while True:
    ready, _, _ = select.select([events, stdin], [], [])
    if events in ready:
        data = os.read(events, 65536)
        offset = 0
        while offset < len(data):
            _, _, _, length = struct.unpack_from("iIII", data, offset)
            name = data[offset + 16:offset + 16 + length].rstrip(b"\0")
            offset += 16 + length
            if not (name.startswith(b".quillon-") and name.endswith(b".tmp")):
                continue
            seen += 1
            try:
                opened.append((name, os.open(os.path.join(folder, name), os.O_RDONLY)))
            except OSError:
                pass
    if stdin in ready and not os.read(stdin, 4096):
        break

for name, handle in opened:
    print("OPENED", name.decode(), repr(os.pread(handle, 64, 0)), flush=True)
print("SEEN", seen, flush=True)
