"""Answers the app's native questions the way a person would: through the X server.
Xvfb has no window manager, so a dialog is focused explicitly before keys are sent."""
import re
import subprocess
import time


def find(title, timeout=15):
    """The X window of the visible dialog with exactly this title."""
    pattern = "^" + re.escape(title) + "$"
    result = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", pattern],
                            capture_output=True, text=True, timeout=timeout)
    windows = result.stdout.split()
    if not windows:
        raise AssertionError(f"no dialog titled {title!r}")
    return windows[-1]


def press(title, *keys):
    """Focuses the dialog titled `title` and presses `keys` (xdotool key names). Focus
    starts on the declining button; "Tab", "space" presses the yes-button."""
    window = find(title)
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True, timeout=10)
    time.sleep(0.2)
    subprocess.run(["xdotool", "key", "--delay", "80", *keys], check=True, timeout=10)


def allow(title):
    press(title, "Tab", "space")


def decline(title):
    press(title, "Escape")


def absent(title, wait=1.0):
    """True when no dialog with this title shows up within `wait` seconds."""
    pattern = "^" + re.escape(title) + "$"
    deadline = time.monotonic() + wait
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern], capture_output=True, text=True)
        if found.stdout.split():
            return False
        time.sleep(0.1)
    return True


def click(title, button):
    """Presses the button named `button` of the window titled `title` through the
    accessibility tree (Debian's Python has the bindings; see press_button.py)."""
    helper = __file__.rsplit("/", 1)[0] + "/press_button.py"
    subprocess.run(["/usr/bin/python3", helper, title, button], check=True, timeout=30)
