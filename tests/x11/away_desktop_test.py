"""rovanta (Qt) going away by itself on a real X display: the away panel from
the keyboard, the X server's idle time (which xdotool's XTEST input moves)
sending it away after a minute, the first input bringing it back, the
setting kept for the next start, and a lock and an unlock from the screen
saver's ActiveChanged on a session bus of the test's own.

    python3 away_desktop_test.py BUILD/rovanta BUILD/rovanta-sim [BUILD/fake_screensaver]
"""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xdesk  # noqa: E402
from xdesk import check, wait_for  # noqa: E402
import qt_desktop_test  # noqa: E402
from qt_desktop_test import Rovanta  # noqa: E402

PANEL = "Away by itself"


FAKE_SCREENSAVER = sys.argv[3] if len(sys.argv) > 3 else None


def set_away(x, r, keys_after_minutes, minutes="1"):
    """Opens the away panel with its keys and sets the minutes, then the keys given."""
    x.run(["xdotool", "windowactivate", "--sync", str(r.main)])
    wait_for(lambda: x.active() == r.main, 5, "the main window to take the keyboard")
    x.keys("ctrl+shift+a")
    panel = x.window(PANEL, 10)
    wait_for(lambda: x.active() == panel, 5, "the away panel to take the keyboard")
    x.type(minutes)
    x.keys(*keys_after_minutes)
    x.keys("Escape")
    wait_for(lambda: not x.mapped(panel), 5, "Escape to close the away panel")


def test_away_after_a_minute_and_back_at_the_first_input(x):
    r = Rovanta(x)
    # The minutes, then "regular idle" (the first box) on.
    set_away(x, r, ["Tab", "space"])
    # Nobody touches anything: a minute later the room hears the on block.
    r.wait_log("[reason idle]", seconds=120)
    check("[off]" not in r.client_did(), "the mode went off before the user came back")
    # The mouse moves: the off block follows.
    x.run(["xdotool", "mousemove_relative", "--", "5", "5"])
    r.wait_log("[off]", seconds=15)


def test_the_setting_is_kept_for_the_next_start(x):
    r = Rovanta(x)
    set_away(x, r, ["Tab", "Tab", "Tab", "Tab", "Tab", "space"])  # the answering machine
    home = r.home
    r.process.terminate()
    check(r.ended(30), "the program did not end at its signal")
    r = Rovanta(x, home=home)
    # Going away needs no word from the user this time.
    r.wait_log("im answer on", seconds=120)
    x.run(["xdotool", "mousemove_relative", "--", "5", "5"])
    r.wait_log("im answer off", seconds=15)


def test_a_lock_goes_away_at_once_and_the_unlock_comes_back(x):
    if not FAKE_SCREENSAVER or not shutil.which("dbus-daemon"):
        print("note: no dbus-daemon or stand-in screen saver: the lock is not tried")
        return
    bus = x.start(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                  stdout=subprocess.PIPE, text=True)
    address = bus.stdout.readline().strip()
    check(address, "the session bus did not start")
    x.env = dict(x.env, DBUS_SESSION_BUS_ADDRESS=address)
    saver = x.start([FAKE_SCREENSAVER], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    check(saver.stdout.readline().strip() == "ready", "the stand-in screen saver did not start")

    def say(word):
        saver.stdin.write(word + "\n")
        saver.stdin.flush()
        check(saver.stdout.readline().strip() == word, "the screen saver did not send " + word)

    r = Rovanta(x)
    set_away(x, r, ["Tab", "space"], minutes="30")  # regular idle, after half an hour
    say("lock")
    r.wait_log("[reason idle]", seconds=15)
    # Input at the lock screen is no return.
    x.run(["xdotool", "mousemove_relative", "--", "5", "5"])
    time.sleep(3)
    check("[off]" not in r.client_did(), "input while locked brought the user back")
    say("unlock")
    r.wait_log("[off]", seconds=15)


if __name__ == "__main__":
    qt_desktop_test.PROGRAM = sys.argv[1]
    sys.exit(xdesk.main([
        test_a_lock_goes_away_at_once_and_the_unlock_comes_back,
        test_away_after_a_minute_and_back_at_the_first_input,
        test_the_setting_is_kept_for_the_next_start,
    ]))
