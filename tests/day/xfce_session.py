# SPDX-License-Identifier: GPL-3.0-or-later
"""A private Xfce desktop for a test: Xvfb, a session bus of its own (on which xfconfd starts
when the panel asks for it), xfwm4 and xfce4-panel with one panel holding the notification area,
in a home folder of its own. Every process started here is stopped by its id at the end."""

import os
import shutil
import signal
import subprocess
import tempfile
import time

PANEL_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p={position};x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="28"/>
      <property name="icon-size" type="uint" value="16"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-2" type="string" value="systray">
      <property name="square-icons" type="bool" value="true"/>
    </property>
  </property>
</channel>
"""

# xfce4-panel's snap positions: the whole top edge, the whole bottom edge.
PANEL_POSITIONS = {"top": 6, "bottom": 10}
PANEL_SIZE = 28
SCREEN = (1280, 800)


class SessionError(Exception):
    pass


def wait_for(what, condition, timeout=60.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.05)
    raise SessionError(what)


class XfceSession:
    def __init__(self, panel_edge="top"):
        self.panel_edge = panel_edge
        self.work = tempfile.mkdtemp(prefix="quillon-day-")
        self.processes = []
        home = os.path.join(self.work, "home")
        runtime = os.path.join(self.work, "run")
        self.env = dict(os.environ)
        for name in ("DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE",
                     "QT_QPA_PLATFORMTHEME", "LC_ALL"):
            self.env.pop(name, None)
        self.env.update({
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_STATE_HOME": os.path.join(home, ".local/state"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_RUNTIME_DIR": runtime,
            "TMPDIR": os.path.join(self.work, "tmp"),
            "LANG": "C.UTF-8",
            "LANGUAGE": "vi",
            "QT_QPA_PLATFORM": "xcb",
            "NO_AT_BRIDGE": "1",
            "GTK_A11Y": "none",
        })
        for folder in (home, runtime, self.env["TMPDIR"]):
            os.makedirs(folder, exist_ok=True)
        os.chmod(runtime, 0o700)
        self.log_path = os.path.join(self.work, "session.log")
        self.log = open(self.log_path, "ab")

    def spawn(self, args, stdout=None, extra_env=None):
        env = dict(self.env)
        env.update(extra_env or {})
        process = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL,
                                   stdout=stdout or self.log, stderr=stdout or self.log)
        self.processes.append(process)
        return process

    def run(self, args, check=False, timeout=15):
        return subprocess.run(args, env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, check=check, timeout=timeout)

    def start(self):
        self._start_x()
        self._start_bus()
        self.spawn(["xfwm4", "--compositor=off"])
        wait_for("xfwm4 does not manage the screen",
                 lambda: "window id" in self.run(["xprop", "-root",
                                                  "_NET_SUPPORTING_WM_CHECK"]).stdout)
        self._write_panel_config()
        self.spawn(["xfce4-panel"])
        wait_for("the panel's notification area did not come", self._watcher_up)
        wait_for("the panel reserves no strip", self._strut_applied)

    def _start_x(self):
        read, write = os.pipe()
        process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % SCREEN,
             "-nolisten", "tcp"], pass_fds=(write,), stdout=self.log, stderr=self.log)
        os.close(write)
        self.processes.append(process)
        number = b""
        with os.fdopen(read, "rb") as pipe:
            number = pipe.readline().strip()
        if not number:
            raise SessionError("Xvfb reported no display")
        self.env["DISPLAY"] = ":" + number.decode()

    def _start_bus(self):
        socket = os.path.join(self.work, "bus")
        # The bus starts xfconfd (and whatever else asks) with this session's folders.
        self.spawn(["dbus-daemon", "--session", "--nofork", "--address=unix:path=" + socket])
        wait_for("no session bus", lambda: os.path.exists(socket), 30)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + socket

    def _write_panel_config(self):
        folder = os.path.join(self.env["XDG_CONFIG_HOME"], "xfce4/xfconf/xfce-perchannel-xml")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "xfce4-panel.xml"), "w") as config:
            config.write(PANEL_CONFIG.format(position=PANEL_POSITIONS[self.panel_edge]))

    def _watcher_up(self):
        reply = self.run(["dbus-send", "--session", "--print-reply",
                          "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                          "org.freedesktop.DBus.NameHasOwner",
                          "string:org.kde.StatusNotifierWatcher"])
        return "boolean true" in reply.stdout

    def workarea(self):
        """The free area the window manager reports (x, y, width, height), or None."""
        workarea = self.run(["xprop", "-root", "_NET_WORKAREA"]).stdout
        values = [int(v) for v in workarea.split("=")[-1].split(",")[:4]] if "=" in workarea else []
        return tuple(values) if len(values) == 4 else None

    def _strut_applied(self):
        area = self.workarea()
        return area is not None and area[3] < SCREEN[1]

    def tray_icon_point(self):
        """Where the icon lies: the notification area is the last plugin, at the right end."""
        y = PANEL_SIZE // 2 if self.panel_edge == "top" else SCREEN[1] - PANEL_SIZE // 2
        return SCREEN[0] - PANEL_SIZE // 2, y

    def screenshot(self, path):
        self.run(["import", "-window", "root", path], timeout=30)

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
        for process in reversed(self.processes):
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.log.close()
        shutil.rmtree(self.work, ignore_errors=True)
