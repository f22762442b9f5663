"""rovanta.exe under Wine's X11 driver on a real X display with a window
manager and a notification area, against rovanta-standin.exe (its control
channel tells what the client did), driven by real key and mouse events.

    python3 wine_desktop_test.py BUILD_DIR

The Wine prefix is BUILD_DIR/wine-prefix-x11 (made on first use, 96 DPI)."""
import glob
import os
import re
import shutil
import subprocess
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xdesk  # noqa: E402
from xdesk import check, wait_for  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
ROWS = []  # the menu as rovanta-sim.exe gives it, read once Wine is up
PREFIX = os.path.join(BUILD, "wine-prefix-x11")
MAIN = "Rovanta 2.0"
OPTS, MINIMISE = (5, 5), (118, 6)
# Wine docks a notification-area icon as a 20x20 window. A tray that resizes
# it (tint2 at 22) races Wine 8: when the resize is heard after the icon is
# mapped, Wine keeps the icon's place as minus its place in the panel, and no
# click on it ever reaches the program (a quarter of the docks here, with a
# bare icon of a few lines as well; changing the icon does not mend it, only
# adding it anew does, at the same odds). A tray of 20 px icons never resizes.
WINE_TRAY_ICON = 20


def wine_env(x, dpi=96):
    env = dict(x.env, WINEPREFIX=PREFIX, WINEARCH="win64", WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=", LC_ALL="C.UTF-8")
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not os.path.exists(os.path.join(PREFIX, ".rovanta-ready")):
        subprocess.run(["wineboot", "-i"], env=env, **quiet)
        subprocess.run(["wineserver", "-w"], env=env, **quiet)
        open(os.path.join(PREFIX, ".rovanta-ready"), "w").close()
    # Each run starts from the initial settings, not from what an earlier one typed.
    for user in glob.glob(os.path.join(PREFIX, "drive_c", "users", "*")):
        shutil.rmtree(os.path.join(user, "AppData", "Roaming", "Rovanta"), ignore_errors=True)
    subprocess.run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                    "/t", "REG_DWORD", "/d", str(dpi), "/f"], env=env, **quiet)
    subprocess.run(["wineserver", "-k"], env=env, **quiet)
    subprocess.run(["wineserver", "-w"], env=env, **quiet)
    # Helpers inherit the first wine command's output: start them with it sent away.
    subprocess.run(["wineserver", "-p"], env=env, **quiet)
    subprocess.run(["wine", "wineboot"], env=env, **quiet)
    return env


class Standin:
    """rovanta-standin.exe --control: lines in, answers and events out."""

    def __init__(self, env):
        self.process = subprocess.Popen(["wine", os.path.join(BUILD, "rovanta-standin.exe"),
                                         "--control"], env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        text=True, encoding="latin-1", bufsize=1)
        self.events, self.answers = [], []
        self.lock = threading.Lock()
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        for line in self.process.stdout:
            line = line.rstrip("\r\n")
            with self.lock:
                (self.events if line.startswith("!") else self.answers).append(line)

    def command(self, line):
        with self.lock:
            count = len(self.answers)
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        answer = wait_for(lambda: self.answers[count] if len(self.answers) > count else None, 30,
                          "the stand-in's answer to " + line)
        check(answer.startswith("= ok"), "%s: %s" % (line, answer))

    def wait_event(self, text, seconds=15):
        def seen():
            with self.lock:
                return any(text in e for e in self.events)
        wait_for(seen, seconds, "the client to see %r" % text)

    def close(self):
        try:
            self.process.stdin.close()
            self.process.wait(10)
        except Exception:
            self.process.kill()


def start(x, dpi=96):
    env = wine_env(x, dpi)
    if not ROWS:
        ROWS.extend(xdesk.menu_rows(["wine", os.path.join(BUILD, "rovanta-sim.exe")], env))
    client = Standin(env)
    client.command('start "Jo Smith" welcome "Welcome, Jo Smith!" "Lobby 12"')
    program = x.start(["wine", os.path.join(BUILD, "rovanta.exe")], env=env,
                      stdin=subprocess.DEVNULL)
    main = x.window(MAIN, 60)
    client.wait_event("loaded")
    return env, client, program, main


# How xwininfo names the program's windows.
WM_CLASS = '"rovanta.exe" "rovanta.exe"'


def in_menu(x, keys, opened_by):
    x.in_menu(WM_CLASS, keys, opened_by)


def choose(x, main, item):
    x.click_in(main, *OPTS)
    in_menu(x, xdesk.menu_keys(ROWS, item), "a click on its label")




def check_secondary(x, window, main, what):
    check(x.transient_for(window) == main, "%s is not transient for the main window" % what)
    xdesk.check_no_entry(x, window, what)
    check("_NET_WM_STATE_ABOVE" in x.states(window), "%s is not topmost" % what)


def test_wine_program_as_a_user_meets_it(x):
    env, client, program, main = start(x)
    try:
        xdesk.check_no_entry(x, main, "the main window")
        check("_NET_WM_STATE_ABOVE" in x.states(main), "the main window is not topmost")

        # Escape closes every panel, and nothing of it reaches the room (Windows
        # turns it into IDCANCEL, command 2, which once read as "advertise").
        for item, form in xdesk.PANELS:
            choose(x, main, item)
            panel = x.window(form, 5)
            check_secondary(x, panel, main, "the %s panel" % form)
            wait_for(lambda: x.active() == panel, 5, "the %s panel to take the keyboard" % form)
            x.keys("End")
            x.type("7")
            x.keys("Escape")
            wait_for(lambda: not x.mapped(panel), 5, "Escape to close the %s panel" % form)
        # The count's line is the first the room hears after the greeting.
        choose(x, main, "countmessages")
        client.wait_event("there are [0] messages")
        with client.lock:
            chats = [e for e in client.events if e.startswith("! chat ")]
        greeted = [i for i, e in enumerate(chats) if "loaded" in e][0]
        check("there are [0] messages" in chats[greeted + 1],
              "lines reached the room after Escape: %s" % chats[greeted + 1:])

        choose(x, main, "setreason")
        panel = x.window("Form4", 5)
        check_secondary(x, panel, main, "the reason panel")
        wait_for(lambda: x.active() == panel, 5, "the opened panel to take the keyboard")
        x.keys("End")
        x.type(" gone fishing")
        x.keys("Return")  # Enter is the panel's OK
        wait_for(lambda: not x.mapped(panel), 5, "Enter to close the panel")
        choose(x, main, "regularidleon")
        client.wait_event("[reason idle7 gone fishing]")  # the 7 that Escape kept

        choose(x, main, "help")
        box = wait_for(lambda: [w for w in x.windows_named("^" + MAIN + "$")
                                if w != main and x.mapped(w)], 5, "the help box")[0]
        check(x.transient_for(box) == main, "the help box is not transient for the main window")
        xdesk.check_no_entry(x, box, "the help box")
        x.keys("Return")
        wait_for(lambda: not x.mapped(box), 5, "the help box to close")

        choose(x, main, "imansweron")
        client.command('im "Pat" "are you there?"')
        client.wait_event("im-reply")
        choose(x, main, "viewmessages")
        log = x.window("Form9", 5)
        check_secondary(x, log, main, "the log window")
        # Its designed place is over the main window: it opens beside it.
        xdesk.check_beside(x, log, main, "the log window")
        x.click_in(log, 530, 5)  # its "X"
        wait_for(lambda: not x.mapped(log), 5, "the log window to close at its X")

        # Minimised, it comes back by its notification-area icon.
        icons = wait_for(x.tray_icons, 10, "an icon in the notification area")
        ix, iy, iw, ih = icons[0]
        x.click_in(main, *MINIMISE)
        wait_for(lambda: x.wm_state(main) == "Iconic" or not x.mapped(main), 10,
                 "the main window to minimise")
        # A click is given up to three tries, as a user would; more than one
        # is reported.
        restored = lambda: x.mapped(main) and x.wm_state(main) == "Normal"
        clicks = 0
        while clicks < 3 and not restored():
            x.click(ix + iw // 2, iy + ih // 2)
            clicks += 1
            try:
                wait_for(restored, 10, "the icon's click")
            except xdesk.Failure:
                pass
        check(restored(), "%d clicks on the icon did not restore it (%s, icons %s)"
              % (clicks, x.wm_state(main), icons))
        if clicks > 1:
            print("note: the icon took %d clicks to restore the window" % clicks, flush=True)
        # The icon's menu takes the keyboard.
        x.in_menu(WM_CLASS, xdesk.menu_keys(ROWS, "countmessages", first_rows=2),  # below "Show", "Start at login"
                  "a right click on the icon", lambda: x.click(ix + iw // 2, iy + ih // 2, button=3))
        client.wait_event("there are [1] messages")

        choose(x, main, "exit")
        client.wait_event("unloaded")
        program.wait(20)
    finally:
        client.close()
        subprocess.run(["wineserver", "-k"], env=env, capture_output=True)


def focus(x, window):
    x.run(["xdotool", "windowactivate", "--sync", str(window)], check=False)
    wait_for(lambda: x.active() == window, 10, "the window to take the keyboard")


def test_wine_every_command_by_keys_alone(x):
    """The menu key and Shift+F10 open the command menu, each row is chosen
    by its mnemonic, every window opened closes by Escape or Alt+F4, and the
    main window's labels take Tab and Space: no mouse for any command."""
    env, client, program, main = start(x)
    try:
        panels = dict(xdesk.PANELS)
        for turn, item in enumerate(xdesk.leaves_in_walk_order(ROWS)):
            focus(x, main)
            opener = "Menu" if turn % 2 == 0 else "shift+F10"
            x.keys(opener)
            in_menu(x, xdesk.mnemonic_keys(ROWS, item), opener)
            close = "Escape" if turn % 2 == 0 else "alt+F4"
            if item in panels:
                panel = x.window(panels[item], 5)
                x.close_by_key(panel, close, "the %s panel" % item)
            elif item in ("help", "greetz"):
                box = wait_for(lambda: [w for w in x.windows_named("^" + MAIN + "$")
                                        if w != main and x.mapped(w)], 10, "the %s box" % item)[0]
                x.close_by_key(box, "Escape", "the %s box" % item)
            elif item == "viewmessages":
                log = x.window("Form9", 5)
                x.close_by_key(log, close, "the log window")
            elif item == "countmessages":
                client.wait_event("there are [0] messages")
        check(program.poll() is None, "the program ended on the walk")
        focus(x, main)
        x.keys("Tab", "space")  # from "opts" to "-------"
        wait_for(lambda: x.wm_state(main) == "Iconic" or not x.mapped(main), 10,
                 "Space on the minimise label")
        x.run(["xdotool", "windowmap", str(main)], check=False)
        x.run(["xdotool", "windowactivate", str(main)], check=False)
        wait_for(lambda: x.mapped(main), 10, "the main window to come back")
        focus(x, main)
        x.keys("alt+F4")  # the main window's X
        client.wait_event("unloaded")
        program.wait(20)
    finally:
        client.close()
        subprocess.run(["wineserver", "-k"], env=env, capture_output=True)


if __name__ == "__main__":
    sys.exit(xdesk.main([test_wine_program_as_a_user_meets_it,
                         test_wine_every_command_by_keys_alone], tray_icon_size=WINE_TRAY_ICON))
