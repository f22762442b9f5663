"""A real X display for the desktop tests: Xvfb with the openbox window
manager and a tint2 panel (taskbar and notification area), real key and mouse
input through xdotool, window properties through xprop and xwininfo.

Every test that needs X starts its own display; nothing here needs one to be
running already."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

TOOLS = ["Xvfb", "openbox", "tint2", "xdotool", "xprop", "xwininfo", "wmctrl"]

TINT2RC = """panel_items = TS
panel_position = bottom center horizontal
panel_size = 100% 30
taskbar_mode = single_desktop
systray_icon_size = {icon}
"""


def missing_tools():
    return [t for t in TOOLS if shutil.which(t) is None]


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def wait_for(probe, seconds, what):
    """Polls probe() until it gives something true; fails with `what` at the deadline."""
    deadline = time.time() + seconds
    while True:
        value = probe()
        if value:
            return value
        if time.time() > deadline:
            raise Failure("timed out: " + what)
        time.sleep(0.1)


class Display:
    """Xvfb, openbox and tint2 on a display of their own."""

    def __init__(self, width=1100, height=740, dpi=96, fbdir=None, tray_icon_size=22):
        self.dir = tempfile.mkdtemp(prefix="rovanta-x-")
        self.procs = []
        read, write = os.pipe()
        args = ["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % (width, height),
                "-dpi", str(dpi), "-nolisten", "tcp"]
        if fbdir:
            args += ["-fbdir", fbdir]
        self.procs.append(subprocess.Popen(args, pass_fds=(write,), stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL))
        os.close(write)
        try:
            number = b""
            while not number.endswith(b"\n"):
                chunk = os.read(read, 16)
                if not chunk:
                    raise Failure("Xvfb did not start")
                number += chunk
            os.close(read)
            self.name = ":" + number.decode().strip()
            self.env = dict(os.environ, DISPLAY=self.name)
            self.env.pop("WAYLAND_DISPLAY", None)
            with open(os.path.join(self.dir, "tint2rc"), "w") as f:
                f.write(TINT2RC.format(icon=tray_icon_size))
            # Generous bounds: a loaded machine starts them slowly.
            wm = self.start(["openbox"])
            wait_for(lambda: wm.poll() is not None or
                     "Openbox" in self.run(["wmctrl", "-m"], check=False), 30, "openbox")
            if wm.poll() is not None:
                raise Failure("openbox ended as it started")
            self.start(["tint2", "-c", os.path.join(self.dir, "tint2rc")])
            wait_for(lambda: self.windows_named("tint2"), 30, "the tint2 panel")
        except BaseException:
            self.close()  # a display that did not come up leaves no server behind
            raise

    def start(self, args, **kw):
        kw.setdefault("stdout", subprocess.DEVNULL)
        kw.setdefault("stderr", subprocess.DEVNULL)
        p = subprocess.Popen(args, env=kw.pop("env", self.env), **kw)
        self.procs.append(p)
        return p

    def run(self, args, check=True):
        r = subprocess.run(args, env=self.env, capture_output=True, text=True, errors="replace")
        if check and r.returncode != 0:
            raise Failure("%s: %s" % (" ".join(args), r.stderr.strip()))
        return r.stdout

    def close(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
        for p in reversed(self.procs):
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(self.dir, ignore_errors=True)

    # Windows --------------------------------------------------------------

    def windows_named(self, pattern):
        out = self.run(["xdotool", "search", "--name", pattern], check=False)
        return [int(w) for w in out.split()]

    def window(self, title, seconds=20, mapped=True):
        """The window whose title is exactly `title` (mapped, by default)."""
        def find():
            for w in self.windows_named("^" + re.escape(title) + "$"):
                if not mapped or self.mapped(w):
                    return w
            return None
        return wait_for(find, seconds, "a window titled %r" % title)

    def prop(self, window, name):
        return self.run(["xprop", "-id", str(window), name], check=False)

    def states(self, window):
        return set(re.findall(r"_NET_WM_STATE_\w+", self.prop(window, "_NET_WM_STATE")))

    def transient_for(self, window):
        m = re.search(r"window id # (0x[0-9a-f]+)", self.prop(window, "WM_TRANSIENT_FOR"))
        return int(m.group(1), 16) if m else None

    def wm_state(self, window):
        m = re.search(r"window state: (\w+)", self.prop(window, "WM_STATE"))
        return m.group(1) if m else None

    def mapped(self, window):
        return "IsViewable" in self.run(["xwininfo", "-id", str(window)], check=False)

    def close_by_key(self, window, key, what):
        """`window` takes the keyboard, and `key` closes it."""
        wait_for(lambda: self.active() == window, 5, "%s to take the keyboard" % what)
        self.keys(key)
        wait_for(lambda: not self.mapped(window), 5, "%s to close %s" % (key, what))

    def menu_open(self, wm_class):
        """Whether a menu of the program whose WM_CLASS reads `wm_class` (as
        xwininfo prints it) is on the screen: an override-redirect window of
        its on the root window (a notification-area icon is one inside the
        panel), mapped, larger than a 1x1 helper and no tooltip."""
        pattern = re.compile(r'^\s*(0x[0-9a-f]+) .*\(%s\)\s+(\d+)x(\d+)' % re.escape(wm_class))
        for line in self.run(["xwininfo", "-root", "-tree"]).splitlines():
            m = pattern.search(line)
            if m and int(m.group(2)) > 1 and int(m.group(3)) > 1:
                info = self.run(["xwininfo", "-id", m.group(1)], check=False)
                if ("IsViewable" in info and "Override Redirect State: yes" in info and
                        "TOOLTIP" not in self.prop(m.group(1), "_NET_WM_WINDOW_TYPE") and
                        "(the root window)" in self.run(["xwininfo", "-children", "-id", m.group(1)],
                                                        check=False).split("Parent window id", 1)[-1][:80]):
                    return True
        return False

    def in_menu(self, wm_class, keys, opened_by, opener=None):
        """Keys for a menu once it is on the screen (keys typed before it is
        reach the window under it), and then its close waited for. With
        `opener`, the menu is opened by calling it, up to three times, as a
        user would click again (Qt drops a click on the notification-area
        icon that comes within some 100 ms of its menu's closing); more than
        one is reported."""
        if opener is None:
            wait_for(lambda: self.menu_open(wm_class), 10, "the menu to open at " + opened_by)
        else:
            for tries in range(1, 4):
                opener()
                try:
                    wait_for(lambda: self.menu_open(wm_class), 5, "the menu to open at " + opened_by)
                    break
                except Failure:
                    if tries == 3:
                        raise
            if tries > 1:
                print("note: the menu took %d tries to open at %s" % (tries, opened_by), flush=True)
        self.keys(*keys)
        wait_for(lambda: not self.menu_open(wm_class), 10, "the menu to close at " + " ".join(keys))

    def geometry(self, window):
        out = self.run(["xwininfo", "-id", str(window)])
        get = lambda k: int(re.search(k + r":\s+(-?\d+)", out).group(1))
        return (get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"),
                get("Height"))

    def screen_size(self):
        out = self.run(["xwininfo", "-root"])
        return (int(re.search(r"Width:\s+(\d+)", out).group(1)),
                int(re.search(r"Height:\s+(\d+)", out).group(1)))

    def active(self):
        out = self.run(["xdotool", "getactivewindow"], check=False).strip()
        return int(out) if out else None

    def in_taskbar(self, window, depth=0):
        """Whether a taskbar would list the window, read as tint2 reads it: not
        when it skips the taskbar or is of a kind no taskbar lists, nor when
        it is transient for a window that is listed itself. A window transient
        for one that is no task (a toolkit's hidden group leader) is listed."""
        if "_NET_WM_STATE_SKIP_TASKBAR" in self.states(window):
            return False
        types = self.prop(window, "_NET_WM_WINDOW_TYPE")
        if re.search(r"_NET_WM_WINDOW_TYPE_(DOCK|DESKTOP|TOOLBAR|MENU|SPLASH)", types):
            return False
        owner = self.transient_for(window)
        if owner and owner != window and depth < 8 and owner in self.clients() and \
                self.in_taskbar(owner, depth + 1):
            return False
        return True

    def clients(self):
        """The windows the window manager manages (where tint2 takes its tasks)."""
        out = self.run(["xprop", "-root", "_NET_CLIENT_LIST"], check=False)
        return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out)]

    def asks_no_entry(self, window):
        """Whether the window asks for no taskbar and no pager entry."""
        states = self.states(window)
        return "_NET_WM_STATE_SKIP_TASKBAR" in states and "_NET_WM_STATE_SKIP_PAGER" in states

    def tray_icons(self):
        """The windows docked in the panel's notification area, as (x, y, w, h)."""
        tree = self.run(["xwininfo", "-root", "-tree"])
        icons = []
        in_panel = None
        for line in tree.splitlines():
            depth = len(line) - len(line.lstrip())
            if '"tint2"' in line:
                in_panel = depth
                continue
            if in_panel is not None and depth <= in_panel:
                in_panel = None
            m = re.search(r"(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$", line)
            if in_panel is not None and m and depth > in_panel + 3:
                w, h, x, y = map(int, m.groups())
                if 8 <= w <= 64 and 8 <= h <= 64:
                    icons.append((x, y, w, h))
        return icons

    # Input ----------------------------------------------------------------

    def click(self, x, y, button=1):
        self.run(["xdotool", "mousemove", str(x), str(y), "sleep", "0.1", "click", str(button)])

    def click_in(self, window, dx, dy, button=1):
        x, y, _, _ = self.geometry(window)
        self.click(x + dx, y + dy, button)

    def keys(self, *keys):
        self.run(["xdotool", "key", "--delay", "60"] + list(keys))

    def type(self, text):
        self.run(["xdotool", "type", "--delay", "40", text])


MENU_LINE = re.compile(r'^\S+ menu (\S+) "((?:[^"\\]|\\.)*)" (\S+)$')


def menu_rows(simulator, env=None):
    """The command menu's rows (name, caption, parent; the top's parent "") in
    display order, as the program itself gives them: `simulator` (a command
    list, rovanta-sim and its arguments) runs a script that asks for them."""
    r = subprocess.run(simulator + ["-"], input="0 show menu\n0 end\n", env=env,
                       capture_output=True, text=True, errors="replace", timeout=120)
    if r.returncode != 0:
        raise Failure("%s: status %d: %s%s" % (" ".join(simulator), r.returncode, r.stderr.strip(),
                                                r.stdout.strip()[-500:]))
    rows = []
    for line in r.stdout.splitlines():
        m = MENU_LINE.match(line.rstrip("\r"))
        if m:
            name, caption, parent = m.groups()
            rows.append((name, caption, "" if parent == "-" else parent))
    if not rows:
        raise Failure("%s gave no menu" % " ".join(simulator))
    return rows


# The settings panels: the menu item that opens each, and its window's title.
PANELS = [("setreason", "Form4"), ("settrigger", "Form5"), ("setlinkurl", "Form6"),
          ("setlinkdescription", "Form7"), ("setlimit", "Form8"), ("setimanswerreason", "Form10")]


def check_no_entry(x, window, what):
    """The window asks for no taskbar and no pager entry, and a taskbar lists it not."""
    check(x.asks_no_entry(window), "%s does not ask to skip the taskbar and pager (%s)"
          % (what, " ".join(sorted(x.states(window))) or "no states"))
    check(not x.in_taskbar(window), "%s would have a taskbar entry" % what)


def check_beside(x, window, main, what):
    """The window keeps off the main window (whose controls fill it) and stays
    on the screen."""
    wx, wy, ww, wh = x.geometry(window)
    mx, my, mw, mh = x.geometry(main)
    sw, sh = x.screen_size()
    check(wx >= mx + mw or mx >= wx + ww or wy >= my + mh or my >= wy + wh,
          "%s at %s covers the main window at %s" % (what, (wx, wy, ww, wh), (mx, my, mw, mh)))
    check(wx >= 0 and wy >= 0 and wx + ww <= sw and wy + wh <= sh,
          "%s at %s is not on the %dx%d screen" % (what, (wx, wy, ww, wh), sw, sh))


def menu_keys(rows, item, first_rows=0):
    """The keys that choose `item` in the opened menu: Down to each row, Right
    into a submenu (which selects its first row), Return on the leaf.
    `first_rows`: rows shown above the top level's own (a tray menu's "Show")."""
    parent = {name: p for name, _, p in rows}
    chain = [item]
    while parent[chain[-1]] and parent[parent[chain[-1]]]:
        chain.append(parent[chain[-1]])
    chain.reverse()
    keys = []
    for depth, name in enumerate(chain):
        siblings = [n for n, _, p in rows if p == parent[name]]
        index = siblings.index(name)
        if depth == 0:
            keys += ["Down"] * (index + 1 + first_rows)
        else:
            keys += ["Down"] * index
        keys.append("Right" if name != item else "Return")
    return keys


def mnemonics(rows):
    """Each row's mnemonic letter, as the menus mark them: among the rows of
    one parent, in order, the first of the caption's word starts, then of its
    other letters and digits, that no earlier sibling took."""
    taken, marks = {}, {}
    for name, caption, parent in rows:
        if not parent:
            continue
        used = taken.setdefault(parent, set())
        starts = [i for i, c in enumerate(caption) if c.isalnum() and (i == 0 or not caption[i - 1].isalnum())]
        others = [i for i, c in enumerate(caption) if c.isalnum()]
        for i in starts + others:
            if caption[i].lower() not in used:
                used.add(caption[i].lower())
                marks[name] = caption[i].lower()
                break
    return marks


def leaves_in_walk_order(rows):
    """Every command of the menu (its rows with no submenu), as a keyboard walk
    takes them: regular idle on first and off last, since its blocks, one a
    minute, fall while the menu is walked and the menu must take every key
    meanwhile; the exit row is left out."""
    leaves = [name for name, _, parent in rows
              if parent and name != "exit" and not any(p == name for _, _, p in rows)]
    leaves.remove("regularidleon")
    leaves.remove("regularidleoff")
    return ["regularidleon"] + leaves + ["regularidleoff"]


def mnemonic_keys(rows, item):
    """The letters that choose `item` in the opened menu, from its top level."""
    parent = {name: p for name, _, p in rows}
    marks = mnemonics(rows)
    chain = [item]
    while parent[chain[-1]] and parent[parent[chain[-1]]]:
        chain.append(parent[chain[-1]])
    return [marks[name] for name in reversed(chain)]


def new_display(tries=3, **options):
    """A display that came up whole. One whose window manager did not come up
    (seen on a loaded machine with other X servers running beside it) is given
    up for a fresh one, so the test waits on a display it can use."""
    for attempt in range(1, tries + 1):
        try:
            return Display(**options)
        except Failure as e:
            if attempt == tries:
                raise
            print("note: the display did not come up (%s); another one" % e, flush=True)


def main(tests, **options):
    """Runs each test function with a fresh display (Display's `options`);
    exit status 1 if any failed."""
    missing = missing_tools()
    if missing:
        print("missing: " + " ".join(missing) + " (apt-get install xvfb openbox tint2 xdotool "
              "x11-utils wmctrl)")
        return 1
    failed = 0
    for test in tests:
        name = test.__name__
        print("[ RUN      ] " + name, flush=True)
        start = time.time()
        display = new_display(**options)
        try:
            test(display)
            print("[       OK ] %s (%.1f s)" % (name, time.time() - start), flush=True)
        except Exception as e:  # a failure or a broken tool: both fail the test
            failed += 1
            print("FAILURE: %s" % e, flush=True)
            print("[  FAILED  ] " + name, flush=True)
        finally:
            display.close()
    return 1 if failed else 0
