"""The installed rovanta, from the Debian package in a fresh root, started on
a real X display with a window manager as a user starts it, until its main
window shows.

    python3 installed_desktop_test.py ROOT

ROOT: a Debian root with the package installed (tools/test-package.sh makes
it); the program runs in it by chroot, as root, with a clean environment, and
reaches the display by the server's abstract socket (a chroot shares the
network namespace, so nothing of the host needs mounting in ROOT)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xdesk  # noqa: E402
from xdesk import check  # noqa: E402

ROOT = sys.argv[1]
MAIN, STANDIN = "Rovanta 2.0", "Stand-in chat client"


def test_the_installed_program_shows_its_windows(x):
    process = x.start(["chroot", ROOT, "/usr/bin/env", "-i", "HOME=/root",
                       "PATH=/usr/bin:/bin", "DISPLAY=" + x.name, "LANG=C.UTF-8",
                       "XDG_RUNTIME_DIR=/tmp/runtime-root", "rovanta"])
    main = x.window(MAIN, seconds=60)
    check("_NET_WM_STATE_ABOVE" in x.states(main), "the main window is not topmost")
    x.window(STANDIN)
    check(process.poll() is None, "rovanta ended")


if __name__ == "__main__":
    sys.exit(xdesk.main([test_the_installed_program_shows_its_windows]))
