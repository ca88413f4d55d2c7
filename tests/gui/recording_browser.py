"""A recording `xdg-open` standing in for the person's browser: put its folder first on
the app's PATH, and each address the window hands to the browser is written down."""
import os
import shutil
import tempfile
import time
import unittest

from test_tool_servers import click_text


class RecordingBrowserTest(unittest.TestCase):
    """A test case whose `browser_dir` holds the recording `xdg-open`; `opened` reads what
    it was handed, one "argument count|first argument" line a call (a test may record
    more fields, such as a variable of the browser's environment)."""

    recorded = ('"$#"', '"$1"')

    def setUp(self):
        self.browser_dir = tempfile.mkdtemp(prefix="ovra-browser-", dir="/tmp")
        self.opened_path = os.path.join(self.browser_dir, "opened")
        script = os.path.join(self.browser_dir, "xdg-open")
        line = "|".join(["%s"] * len(self.recorded))
        with open(script, "w") as f:
            f.write("#!/bin/sh\nprintf '" + line + "\\n' " + " ".join(self.recorded) + " >> '" + self.opened_path + "'\n")
        os.chmod(script, 0o755)

    def tearDown(self):
        shutil.rmtree(self.browser_dir, ignore_errors=True)

    def opened(self, count, timeout=10):
        """The calls so far, once there are at least `count` of them or `timeout` passed."""
        deadline = time.monotonic() + timeout
        while True:
            lines = []
            if os.path.exists(self.opened_path):
                with open(self.opened_path) as f:
                    lines = f.read().splitlines()
            if len(lines) >= count or time.monotonic() > deadline:
                return lines
            time.sleep(0.1)

    def follow_the_sign_in_link(self, s):
        """Opens the sign-in and clicks its link as a person would: the browser gets the
        exact https address and the window stays on its page."""
        click_text(s, ".connect-flow button", "Open Google sign-in")
        # No popup in this window: the flow offers its link and keeps waiting.
        s.wait_for("return document.querySelector('.connect-flow__link')?.href.startsWith('https://') === true", timeout=20)
        href = s.execute("return document.querySelector('.connect-flow__link').href")
        link = s.execute("return document.querySelector('.connect-flow__link')")
        s.command("POST", f"/element/{next(iter(link.values()))}/click", {})
        self.assertEqual(self.opened(1), ["1|" + href])
        self.assertEqual(s.url(), "ovra://localhost/index.html")
