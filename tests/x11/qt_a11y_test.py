"""What a screen reader meets in rovanta (Qt): the AT-SPI tree of every window
of the program and of the stand-in, read through pyatspi on a real X display
with a session bus, with Qt's accessibility on. Every control has a name and
a role that say what it is; the labels that act as buttons are buttons with a
press action; no name carries markup.

    python3 qt_a11y_test.py BUILD/rovanta BUILD/rovanta-sim
"""
import os
import re
import subprocess
import sys

try:
    import gi  # noqa: F401
    import pyatspi  # noqa: F401
except ImportError:
    # pyatspi is Debian's (python3-pyatspi): the system's Python has it where
    # another Python found first may not.
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != \
            os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    print("missing: pyatspi (apt-get install python3-pyatspi at-spi2-core dbus-x11)")
    sys.exit(1)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xdesk  # noqa: E402
from xdesk import check, wait_for  # noqa: E402

PROGRAM, SIMULATOR = sys.argv[1], sys.argv[2]
ROWS = xdesk.menu_rows([SIMULATOR])
MAIN = "Rovanta 2.0"

# The program's windows as a reader meets them: (role, name) of each child,
# in order, and the actions of the buttons.
MAIN_TREE = [("label", "Rovanta"), ("push button", "Commands"), ("push button", "Minimise"),
             ("push button", "Exit"), ("label", "0 days, 0 hours, 0 minutes")]
PANEL_NAMES = {"Form4": "Reason", "Form5": "Trigger", "Form6": "Link URL",
               "Form7": "Link description", "Form8": "Message limit", "Form10": "IM answer reason"}
LOG_TREE = [("label", "chat or imanswer"), ("label", "screen name"), ("label", "message"),
            ("push button", "Close"), ("list", "chat or imanswer"), ("list", "screen name"),
            ("list", "message")]
# Roles that are only containers of the stand-in's layout: a reader passes them.
CONTAINERS = {"filler", "split pane", "scroll pane", "viewport", "unknown", "panel", "scroll bar",
              "application"}


def session_bus(x):
    out = subprocess.run(["dbus-launch", "--sh-syntax"], env=x.env, capture_output=True,
                         text=True).stdout
    address = re.search(r"DBUS_SESSION_BUS_ADDRESS='([^']+)'", out).group(1)
    pid = int(re.search(r"DBUS_SESSION_BUS_PID=(\d+)", out).group(1))
    return address, pid


def node(a):
    actions = []
    if "Action" in pyatspi.listInterfaces(a):
        act = a.queryAction()
        actions = [act.getName(i) for i in range(act.nActions)]
    kinds = {pyatspi.RELATION_LABEL_FOR: "LABEL_FOR", pyatspi.RELATION_LABELLED_BY: "LABELLED_BY"}
    relations = {kinds.get(r.getRelationType(), "other") for r in a.getRelationSet()}
    return {"role": a.getRoleName(), "name": a.name or "", "actions": actions,
            "relations": relations, "showing": a.getState().contains(pyatspi.STATE_SHOWING)}


def children(a):
    return [c for c in a if c is not None]


def walk(a, depth=0):
    yield depth, a
    for c in children(a):
        yield from walk(c, depth + 1)


def application(name):
    for app in children(pyatspi.Registry.getDesktop(0)):
        if app.name == name:
            return app
    return None


def frame(app, name):
    for f in children(app):
        if f.getRoleName() == "frame" and f.name == name:
            return f
    return None


def check_tree(window, expected, what):
    got = [(n["role"], n["name"]) for n in map(node, children(window))]
    check(got == expected, "%s reads as %s, not %s" % (what, got, expected))


def check_names(root, what):
    """Every control under `root` named; no name with markup; no filler for
    a window of ours."""
    for depth, a in walk(root):
        n = node(a)
        if "<" in n["name"] and n["role"] != "list item":
            raise xdesk.Failure("%s: %s %r has markup in its name" % (what, n["role"], n["name"]))
        if n["role"] in CONTAINERS or n["role"] == "list item" or not n["showing"]:
            continue
        check(n["name"].strip(), "%s: a %s with no name (in a %s)"
              % (what, n["role"], a.parent.getRoleName() if a.parent else "-"))


def test_every_control_has_a_name_and_a_role(x):
    address, bus = session_bus(x)
    os.environ.update(DISPLAY=x.name, DBUS_SESSION_BUS_ADDRESS=address)
    home = os.path.join(x.dir, "home")
    os.makedirs(os.path.join(home, "runtime"), 0o700)
    env = dict(x.env, DBUS_SESSION_BUS_ADDRESS=address, HOME=home, QT_QPA_PLATFORM="xcb",
               XDG_RUNTIME_DIR=os.path.join(home, "runtime"), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    log = os.path.join(home, "client.log")
    try:
        process = x.start([PROGRAM, "--client-log", log], env=env)
        main = x.window(MAIN)
        wait_for(lambda: os.path.exists(log) and "loaded · jo smith" in open(log).read(), 20,
                 "the greeting")
        app = wait_for(lambda: application("Rovanta"), 20, "Rovanta on the accessibility bus")
        window = wait_for(lambda: frame(app, "Rovanta"), 10, "the main window's frame")
        check_tree(window, MAIN_TREE, "the main window")
        for child in children(window):
            n = node(child)
            if n["role"] == "push button":
                check("Press" in n["actions"], "%r has no press action" % n["name"])
                check(child.description, "%r says not what it does" % n["name"])

        # Each panel and the log window, opened from the menu by its mnemonics.
        def choose(item):
            x.run(["xdotool", "windowactivate", "--sync", str(main)], check=False)
            x.keys("Menu")
            x.in_menu('"rovanta" "Rovanta"', xdesk.mnemonic_keys(ROWS, item), "the menu key")
        for item, form in xdesk.PANELS:
            choose(item)
            panel = x.window(form, 5)
            f = wait_for(lambda: frame(app, PANEL_NAMES[form]), 10, "the %s panel's frame" % form)
            got = [(n["role"], n["name"]) for n in map(node, children(f))]
            check(len(got) == 2 and got[0][0] == "text" and len(got[0][1]) > 10 and
                  got[1] == ("push button", "OK"),
                  "the %s panel reads as %s" % (form, got))
            check_names(f, "the %s panel" % form)
            x.keys("Escape")
            wait_for(lambda: not x.mapped(panel), 5, "Escape to close the %s panel" % form)
        choose("viewmessages")
        x.window("Form9", 5)
        f = wait_for(lambda: frame(app, "Message log"), 10, "the log window's frame")
        check_tree(f, LOG_TREE, "the log window")
        # Each heading labels its list (Qt's item views give no relations of
        # their own, so the list's side is its name, above).
        for n in map(node, children(f)):
            if n["role"] == "label":
                check("LABEL_FOR" in n["relations"], "the heading %r labels no list" % n["name"])

        # The stand-in's controls: every one named, and no two boxes alike.
        standin = wait_for(lambda: frame(app, "Stand-in chat client") or
                           next((c for c in children(app) if c.name == "Stand-in chat client"),
                                None), 10, "the stand-in's window")
        check_names(standin, "the stand-in")
        boxes = [node(a)["name"] for _, a in walk(standin)
                 if node(a)["role"] in ("text", "spin button", "combo box", "list")
                 and node(a)["showing"] and a.parent.getRoleName() != "combo box"]
        check(len(boxes) == len(set(boxes)), "the stand-in's boxes share names: %s" % boxes)

        # A reader's press on "Minimise" minimises the window.
        minimise = [c for c in children(window) if c.name == "Minimise"][0]
        minimise.queryAction().doAction(0)
        wait_for(lambda: x.wm_state(main) == "Iconic", 5, "the press action to minimise it")
        process.terminate()
        process.wait(15)
    finally:
        os.kill(bus, 15)


if __name__ == "__main__":
    sys.exit(xdesk.main([test_every_control_has_a_name_and_a_role]))
