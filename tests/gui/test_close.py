"""Closing the main window waits for the agent's running work."""
import os
import subprocess
import tempfile
import unittest

import xclose
from stub import StubAgent
from webdriver import app_session, remove_home, wait_for_agent_link, wait_until_gone

APP = os.environ["OVRA_APP"]

LISTEN = """
window.__seen = [];
window.__OVRA_IPC__.listen('edge://event', e => window.__seen.push(e.payload)).then(() => done(true));
"""


def close_main_window():
    windows = xclose.windows_named("Ovra")
    if not windows:
        raise AssertionError("no window named Ovra")
    for window in windows:
        xclose.request_close(window)


class CloseCheck(unittest.TestCase):
    def setUp(self):
        self.agent = StubAgent()

    def tearDown(self):
        self.agent.stop()

    def connected(self, session):
        session.wait_for("return true")
        wait_for_agent_link(session)

    def test_busy_work_keeps_the_window_and_tells_the_page_why(self):
        self.agent.reply("status", {"ok": True, "busy": ["approval", "shell"], "status": {"working": True}},
                         delay_ms=500)
        with app_session(APP, env=self.agent.environment()) as s:
            self.connected(s)
            self.agent.wait(op="status")  # the tray's, once the link is up
            self.assertTrue(s.execute_async(LISTEN))
            close_main_window()
            close_main_window()  # a second request while the first check runs is swallowed
            s.wait_for("return window.__seen.length > 0", timeout=10)
            # Had the second request started a check of its own, it would have asked the
            # agent at once, long before the first check's delayed answer came back (the
            # other call is the tray's).
            self.assertEqual(len([l for l in self.agent.recorded() if l.get("op") == "status"]), 2)
            # A third request, once the first check is done, comes after the second in the
            # window's queue: its check answering proves the second was handled, and
            # swallowed.
            close_main_window()
            s.wait_for("return window.__seen.length > 1", timeout=10)
            held = [e for e in s.execute("return window.__seen") if e.get("event") == "desktop.close_held"]
            self.assertEqual(held, [{"busy": ["approval", "unknown", "turn"], "event": "desktop.close_held"}] * 2)
            # The tray's call and the two close checks.
            self.assertEqual(len([l for l in self.agent.recorded() if l.get("op") == "status"]), 3)
            self.assertEqual(s.execute("return document.visibilityState"), "visible")

    def test_the_page_says_why_the_window_stayed_open(self):
        self.agent.stop()
        self.agent = StubAgent(configured=True)
        self.agent.reply("status", {"ok": True, "signed_in": True, "busy": [], "status": {"working": True}})
        with app_session(APP, env=self.agent.environment()) as s:
            s.wait_for("return document.querySelector('.app-web-shell') !== null", timeout=20)
            close_main_window()
            notice = s.wait_for("return document.querySelector('.app-close-notice')?.textContent", timeout=10)
            self.assertEqual(notice, "Ovra stayed open to avoid interrupting a reply in progress. "
                                     "You can minimize this window. Got it")
            s.click("//button[normalize-space()='Got it']")
            s.wait_for("return document.querySelector('.app-close-notice') === null")

    def test_idle_agent_lets_the_window_close_and_the_app_exit(self):
        self.agent.reply("status", {"ok": True, "busy": []})
        home = tempfile.mkdtemp(prefix="ovra-close-")
        self.addCleanup(remove_home, home)
        env = dict(os.environ, XDG_DATA_HOME=home + "/data", XDG_CACHE_HOME=home + "/cache",
                   **self.agent.environment())
        wait_until_gone()
        app = subprocess.Popen([APP], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            self.agent.wait(op="subscribe", timeout_ms=20000)
            self.agent.wait(op="status")  # the tray's, once the link is up
            subprocess.run(["xdotool", "search", "--sync", "--name", "^Ovra$"], timeout=20, capture_output=True)
            close_main_window()
            # The close went through the check that asks the agent, and only then ended the app.
            self.agent.wait(op="status", timeout_ms=10000)
            self.assertEqual(app.wait(timeout=20), 0)
        finally:
            if app.poll() is None:
                app.kill()
                app.wait()
        # The tray's call and the close check's.
        self.assertEqual(len([l for l in self.agent.recorded() if l.get("op") == "status"]), 2)


if __name__ == "__main__":
    unittest.main()
