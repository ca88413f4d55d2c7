"""What the page asks of the window itself: its script dialogs show as the window's own
dialogs and are answered from them, and a download it starts is saved into the person's
download folder under its suggested name, beside (never over) a file already there."""
import os
import subprocess
import tempfile
import time
import unittest

from webdriver import app_session, remove_home

APP = os.environ["OVRA_APP"]


def visible_windows(title):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"],
                           capture_output=True, text=True)
    return found.stdout.split()


def new_window(title, known, timeout=15):
    """The visible window titled `title` that is not among `known`."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        fresh = [window for window in visible_windows(title) if window not in known]
        if fresh:
            return fresh[-1]
        time.sleep(0.1)
    raise AssertionError(f"no new window titled {title!r}")


def wait_closed(window, title, timeout=15):
    """Waits for a dialog to go: the automation refuses every call while a page's dialog is open."""
    deadline = time.monotonic() + timeout
    while window in visible_windows(title):
        if time.monotonic() > deadline:
            raise AssertionError(f"the dialog titled {title!r} stayed open")
        time.sleep(0.1)


def keys(window, *names, text=None):
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True, timeout=10)
    time.sleep(0.2)
    if text is not None:
        subprocess.run(["xdotool", "type", "--delay", "40", text], check=True, timeout=10)
    if names:
        subprocess.run(["xdotool", "key", "--delay", "80", *names], check=True, timeout=10)


class PageDialogs(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="ovra-page-dialogs-")
        self.addCleanup(remove_home, self.home)
        self.downloads = os.path.join(self.home, "Saved files")
        os.makedirs(os.path.join(self.home, "config"))
        with open(os.path.join(self.home, "config", "user-dirs.dirs"), "w", encoding="utf-8") as dirs:
            dirs.write(f'XDG_DOWNLOAD_DIR="{self.downloads}"\n')
        os.makedirs(self.downloads)
        with open(os.path.join(self.downloads, "notes.txt"), "w", encoding="utf-8") as existing:
            existing.write("already here")

    def test_a_prompt_is_answered_in_the_window_and_a_download_lands_beside_an_existing_file(self):
        with app_session(APP, env={"HOME": self.home}, home=self.home) as s:
            title = s.execute("return document.title")
            known = visible_windows(title)
            # Asked from a timer, so the automation's own call returns while the page waits.
            s.execute("window.__answer = undefined;"
                      "setTimeout(() => { window.__answer = prompt('New folder name', 'docs'); }, 0);")
            dialog = new_window(title, known)
            keys(dialog, "ctrl+a", text="src/utils")
            keys(dialog, "Return")
            wait_closed(dialog, title)
            s.wait_for("return window.__answer === 'src/utils'")

            s.execute("setTimeout(() => { window.__confirmed = confirm('Delete this conversation?'); }, 0);")
            dialog = new_window(title, known)
            # Enter on a fresh confirm declines: the page's confirm guards what cannot be undone.
            keys(dialog, "Return")
            wait_closed(dialog, title)
            s.wait_for("return window.__confirmed === false")

            s.execute("""
                const link = document.createElement('a');
                link.href = URL.createObjectURL(new Blob(['from the page'], {type: 'text/plain'}));
                link.download = '../notes.txt';
                document.body.append(link);
                link.click();
            """)
            saved = os.path.join(self.downloads, "notes (1).txt")
            deadline = time.monotonic() + 20
            while not (os.path.exists(saved) and os.path.getsize(saved) > 0) and time.monotonic() < deadline:
                time.sleep(0.1)
            with open(saved, encoding="utf-8") as file:
                self.assertEqual(file.read(), "from the page")
            with open(os.path.join(self.downloads, "notes.txt"), encoding="utf-8") as file:
                self.assertEqual(file.read(), "already here")
            self.assertEqual(sorted(os.listdir(self.downloads)), ["notes (1).txt", "notes.txt"])


if __name__ == "__main__":
    unittest.main()
