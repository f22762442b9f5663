"""rovanta (Qt) on a real X display with a window manager, driven by real key
and mouse events, as a user meets it.

    python3 qt_desktop_test.py BUILD/rovanta BUILD/rovanta-sim
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xdesk  # noqa: E402
from xdesk import check, wait_for  # noqa: E402

PROGRAM, SIMULATOR = sys.argv[1], sys.argv[2]
ROWS = xdesk.menu_rows([SIMULATOR])
MAIN, STANDIN = "Rovanta 2.0", "Stand-in chat client"
WM_CLASS = '"rovanta" "Rovanta"'  # as xwininfo names the program's windows
# Places on the main window, in its own pixels (as designed).
OPTS, MINIMISE, EXIT = (5, 5), (118, 6), (140, 6)


class Rovanta:
    """The program with its stand-in client, and what the client did."""

    def __init__(self, x, home=None, **extra_env):
        self.x = x
        # Inside the display's own folder, which goes with the display.
        self.home = home or tempfile.mkdtemp(prefix="rovanta-home-", dir=x.dir)
        runtime = os.path.join(self.home, "runtime")
        os.makedirs(runtime, 0o700, exist_ok=True)
        self.log = os.path.join(self.home, "client.log")
        if os.path.exists(self.log):
            os.remove(self.log)
        env = dict(x.env, HOME=self.home, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="xcb")
        env.update(extra_env)
        env.pop("XDG_DATA_HOME", None)
        env.pop("XDG_CONFIG_HOME", None)
        self.env = env
        self.process = x.start([PROGRAM, "--client-log", self.log], env=env)
        self.main = x.window(MAIN)
        self.standin = x.window(STANDIN)
        self.wait_log("loaded · jo smith")  # the greeting is over

    def client_did(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def wait_log(self, text, seconds=15):
        wait_for(lambda: text in self.client_did(), seconds, "the client to see %r" % text)

    def choose(self, item):
        self.x.click_in(self.main, *OPTS)
        self.x.in_menu(WM_CLASS, xdesk.menu_keys(ROWS, item), "a click on its label")

    def ended(self, seconds):
        try:
            self.process.wait(seconds)
            return True
        except subprocess.TimeoutExpired:
            return False


    def focus_main(self):
        """The keyboard to the main window, as a key of the desktop's (or the
        tray menu's "Show") gives it."""
        self.x.run(["xdotool", "windowactivate", "--sync", str(self.main)], check=False)
        wait_for(lambda: self.x.active() == self.main, 5, "the main window to take the keyboard")

    def choose_by_keys(self, item, opener="Menu"):
        """The command menu opened by a key and the row chosen by its mnemonics."""
        self.focus_main()
        self.x.keys(opener)
        self.x.in_menu(WM_CLASS, xdesk.mnemonic_keys(ROWS, item), opener)


# What each command of the menu shows, for the walk by keys: a panel (its
# title), a box, the log window; the rest run and show nothing of their own.
BOXES = {"help", "greetz"}


def check_secondary(x, window, main, what):
    check(x.transient_for(window) == main, "%s is not transient for the main window" % what)
    xdesk.check_no_entry(x, window, what)
    check("_NET_WM_STATE_ABOVE" in x.states(window), "%s is not topmost" % what)


def test_panel_typing_log_window_and_message_box(x):
    r = Rovanta(x)
    xdesk.check_no_entry(x, r.main, "the main window")
    check("_NET_WM_STATE_ABOVE" in x.states(r.main), "the main window is not topmost")

    r.choose("setreason")
    panel = x.window("Form4", 5)
    check_secondary(x, panel, r.main, "the reason panel")
    wait_for(lambda: x.active() == panel, 5, "the opened panel to take the keyboard")
    x.keys("End")
    x.type(" gone fishing")
    x.keys("Return")  # Enter is the panel's OK
    wait_for(lambda: not x.mapped(panel), 5, "Enter to close the panel")
    r.choose("regularidleon")
    r.wait_log("[reason idle gone fishing]")

    r.choose("help")
    box = wait_for(lambda: [w for w in x.windows_named("^" + MAIN + "$")
                            if w != r.main and x.mapped(w)], 5, "the help box")[0]
    check(x.transient_for(box) == r.main, "the help box is not transient for the main window")
    xdesk.check_no_entry(x, box, "the help box")
    x.keys("Return")
    wait_for(lambda: not x.mapped(box), 5, "the help box to close")

    r.choose("imansweron")
    x.run(["xdotool", "windowactivate", "--sync", str(r.standin)])
    wait_for(lambda: x.active() == r.standin, 5, "the stand-in to take the keyboard")
    x.type("are you there?")  # the stand-in opens ready to speak, as Ann
    x.keys("Tab", "Tab", "space")  # "Send as IM"
    r.wait_log("IM reply to Ann")
    r.choose("viewmessages")
    log = x.window("Form9", 5)
    check_secondary(x, log, r.main, "the log window")
    # Its designed place is over the main window: it opens beside it, and
    # "opts" can still be reached.
    xdesk.check_beside(x, log, r.main, "the log window")
    r.choose("countmessages")
    r.wait_log("there are [1] messages")



def test_escape_closes_every_panel_and_posts_nothing(x):
    r = Rovanta(x)
    for item, form in xdesk.PANELS:
        r.choose(item)
        panel = x.window(form, 5)
        check_secondary(x, panel, r.main, "the %s panel" % form)
        wait_for(lambda: x.active() == panel, 5, "the %s panel to take the keyboard" % form)
        x.keys("End")
        x.type("7")
        x.keys("Escape")
        wait_for(lambda: not x.mapped(panel), 5, "Escape to close the %s panel" % form)
    # The count's line is the first the room hears after the greeting.
    r.choose("countmessages")
    r.wait_log("there are [0] messages")
    said = r.client_did()
    between = said[said.index("loaded · jo smith"):said.index("there are [0] messages")]
    check(between.count("\n") <= 1, "lines reached the room before the count:\n" + between)
    # What was typed stays: the reason ends in "7".
    r.choose("regularidleon")
    r.wait_log("[reason idle7]")


def test_tray_icon_brings_the_minimised_window_back(x):
    r = Rovanta(x)
    icons = wait_for(x.tray_icons, 5, "an icon in the notification area")
    ix, iy, iw, ih = icons[0]
    x.click_in(r.main, *MINIMISE)
    wait_for(lambda: x.wm_state(r.main) == "Iconic", 5, "the main window to minimise")
    x.click(ix + iw // 2, iy + ih // 2)
    wait_for(lambda: x.wm_state(r.main) == "Normal", 5, "a click on the icon to restore it")
    # The icon's menu: "Show", "Start at login", then the command menu.
    x.click_in(r.main, *MINIMISE)
    wait_for(lambda: x.wm_state(r.main) == "Iconic", 5, "the main window to minimise again")
    x.in_menu(WM_CLASS, ["Down", "Return"], "a right click on the icon",
              lambda: x.click(ix + iw // 2, iy + ih // 2, button=3))
    wait_for(lambda: x.wm_state(r.main) == "Normal", 5, "\"Show\" to restore it")
    x.in_menu(WM_CLASS, xdesk.menu_keys(ROWS, "countmessages", first_rows=2),
              "a right click on the icon", lambda: x.click(ix + iw // 2, iy + ih // 2, button=3))
    r.wait_log("there are [0] messages")


def test_start_at_login_from_the_tray_menu(x):
    r = Rovanta(x)
    entry = os.path.join(r.home, ".config", "autostart", "example.rovanta.Rovanta.desktop")
    check(not os.path.exists(entry), "starting at login was on before it was turned on")
    ix, iy, iw, ih = wait_for(x.tray_icons, 5, "an icon in the notification area")[0]
    for on in (True, False):
        x.in_menu(WM_CLASS, ["l"], "a right click on the icon",  # the row's key
                  lambda: x.click(ix + iw // 2, iy + ih // 2, button=3))
        wait_for(lambda: os.path.exists(entry) == on, 5,
                 "the autostart entry to be " + ("made" if on else "removed"))
        if on:
            with open(entry, encoding="utf-8") as f:
                text = f.read()
            program = os.path.realpath(PROGRAM)
            check('\nExec="%s"\n' % program in text and "\nTryExec=%s\n" % program in text,
                  "the entry does not start this program:\n" + text)
    check(os.listdir(os.path.dirname(entry)) == [], "turning it off left something behind")
    r.choose("countmessages")  # the program goes on
    r.wait_log("there are [0] messages")


def test_closing_the_standin_quits_the_client_only(x):
    r = Rovanta(x)
    x.run(["wmctrl", "-i", "-c", str(r.standin)])
    wait_for(lambda: not x.mapped(r.standin), 5, "the stand-in window to close")
    check(not r.ended(2), "closing the stand-in ended the program")
    check(x.mapped(r.main), "the main window went with the stand-in")
    x.click_in(r.main, *EXIT)
    check(r.ended(15), "the program did not end at its X")


def test_the_standin_outlives_the_program(x):
    r = Rovanta(x)
    x.click_in(r.main, *EXIT)
    r.wait_log("Rovanta has ended")
    check("unloaded · jo smith" in r.client_did(), "the farewell did not reach the room")
    check(not r.ended(1), "the stand-in client ended with the program")
    check(x.mapped(r.standin), "the stand-in window closed with the program")
    x.run(["wmctrl", "-i", "-c", str(r.standin)])
    check(r.ended(10), "closing the stand-in after the program did not end the application")


def test_a_logout_mid_typing_keeps_what_was_typed(x):
    r = Rovanta(x)
    r.choose("setreason")
    panel = x.window("Form4", 5)
    wait_for(lambda: x.active() == panel, 5, "the opened panel to take the keyboard")
    x.keys("ctrl+a")
    x.type("out to lunch")
    # Less than a second after the last key, before the settings' next
    # write would fall due.
    r.process.terminate()
    check(r.ended(15), "the program did not end at SIGTERM")
    settings = os.path.join(r.home, ".config", "rovanta", "settings.txt")
    with open(settings, encoding="utf-8") as f:
        kept = f.read()
    check('IdleReason "out to lunch"' in kept, "the reason typed was not kept whole: %r" % kept)
    again = Rovanta(x, r.home)
    again.choose("regularidleon")
    again.wait_log("out to lunch")


def test_a_second_start_brings_the_first_forward_and_ends(x):
    r = Rovanta(x)
    x.click_in(r.main, *MINIMISE)
    wait_for(lambda: x.wm_state(r.main) == "Iconic", 5, "the main window to minimise")
    err = tempfile.TemporaryFile()
    # Under the sanitizers, what the system's D-Bus library keeps is no leak of ours.
    supp = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
    env = dict(r.env, LSAN_OPTIONS="suppressions=" + supp)
    second = x.start([PROGRAM], env=env, stderr=err)
    wait_for(lambda: x.wm_state(r.main) == "Normal", 10, "the first program's window to come forward")
    box = wait_for(lambda: [w for w in x.windows_named("^" + MAIN + "$")
                            if w != r.main and x.mapped(w)], 10, "the second start's box")[0]
    # The running program's own box: owned by its main window, beside it.
    check_secondary(x, box, r.main, "the second start's box")
    xdesk.check_beside(x, box, r.main, "the second start's box")
    x.run(["xdotool", "windowactivate", "--sync", str(box)])
    x.keys("Return")
    try:
        code = second.wait(10)
    except subprocess.TimeoutExpired:
        code = None
    check(code == 0, "the second start did not end (%r)" % code)
    err.seek(0)
    said = err.read().decode("utf-8", "replace")
    check("Rovanta is already running" in said, "the second start said: %r" % said)
    check(r.process.poll() is None, "the first program ended")
    r.choose("countmessages")
    r.wait_log("there are [0] messages")


def test_every_command_by_keys_alone(x):
    """The context-menu key and Shift+F10 open the menu at the main window,
    each row is chosen by its mnemonic, and every window opened closes by
    Escape or Alt+F4: no mouse at all."""
    r = Rovanta(x)
    panels = dict(xdesk.PANELS)
    for turn, item in enumerate(xdesk.leaves_in_walk_order(ROWS)):
        said = r.client_did().count("room <-")
        r.choose_by_keys(item, "Menu" if turn % 2 == 0 else "shift+F10")
        if item in panels:
            panel = x.window(panels[item], 5)
            x.close_by_key(panel, "Escape" if turn % 2 == 0 else "alt+F4", "the %s panel" % item)
        elif item in BOXES:
            box = wait_for(lambda: [w for w in x.windows_named("^" + MAIN + "$")
                                    if w != r.main and x.mapped(w)], 10, "the %s box" % item)[0]
            xdesk.check_beside(x, box, r.main, "the %s box" % item)
            x.close_by_key(box, "Escape", "the %s box" % item)
        elif item == "viewmessages":
            log = x.window("Form9", 5)
            x.close_by_key(log, "Escape", "the log window")
            r.choose_by_keys("viewmessages")
            wait_for(lambda: x.active() == log, 5, "the log window to take the keyboard again")
            x.keys("alt+F4")
            wait_for(lambda: not x.mapped(log), 5, "Alt+F4 to close the log window")
        elif item == "countmessages":
            r.wait_log("there are [0] messages")
        elif item == "regularidleon":
            wait_for(lambda: r.client_did().count("room <-") > said, 15,
                     "regular idle on to post its block")
    check(r.process.poll() is None, "the program ended on the walk")
    # The main window's own buttons: Tab to each, Space presses it.
    r.focus_main()
    x.keys("Tab", "space")  # from "opts", which has the focus, to "-------"
    wait_for(lambda: x.wm_state(r.main) == "Iconic", 5, "Space on the minimise label")
    x.run(["xdotool", "windowactivate", "--sync", str(r.main)], check=False)
    wait_for(lambda: x.wm_state(r.main) == "Normal", 5, "the main window to come back")
    r.focus_main()
    x.keys("alt+F4")  # the main window's X: goodbye in the room
    r.wait_log("unloaded · jo smith")


def test_a_tap_leaves_the_window_in_place(x):
    """A press and release in the same instant on the title or the bare area
    starts no move that follows the pointer after the release."""
    r = Rovanta(x)
    for dx, dy in ((60, 20), (80, 50)):
        before = x.geometry(r.main)
        mx, my, _, _ = before
        x.run(["xdotool", "mousemove", str(mx + dx), str(my + dy), "click", "1"])
        time.sleep(0.5)
        x.run(["xdotool", "mousemove", str(mx + dx + 150), str(my + dy + 120)])
        time.sleep(0.5)
        check(x.geometry(r.main)[:2] == before[:2],
              "a tap at %s left the window following the pointer: %s, then %s"
              % ((dx, dy), before, x.geometry(r.main)))
        x.run(["xdotool", "mousemove", "5", "5", "click", "1"])  # a click elsewhere ends a move
        time.sleep(0.3)


def test_at_scale_2_the_main_window_hides_no_other(x):
    r = Rovanta(x, QT_SCALE_FACTOR="2")
    mx, my, mw, mh = x.geometry(r.main)
    sx, sy, sw, sh = x.geometry(r.standin)
    check(mx >= sx + sw or sx >= mx + mw or my >= sy + sh or sy >= my + mh,
          "the main window at %s covers the stand-in at %s" % ((mx, my, mw, mh), (sx, sy, sw, sh)))
    r.choose_by_keys("countmessages")
    r.wait_log("there are [0] messages")


if __name__ == "__main__":
    sys.exit(xdesk.main([
        test_panel_typing_log_window_and_message_box,
        test_escape_closes_every_panel_and_posts_nothing,
        test_tray_icon_brings_the_minimised_window_back,
        test_start_at_login_from_the_tray_menu,
        test_closing_the_standin_quits_the_client_only,
        test_the_standin_outlives_the_program,
        test_a_logout_mid_typing_keeps_what_was_typed,
        test_a_second_start_brings_the_first_forward_and_ends,
        test_every_command_by_keys_alone,
        test_a_tap_leaves_the_window_in_place,
        test_at_scale_2_the_main_window_hides_no_other,
    ]))
