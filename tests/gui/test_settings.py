"""The settings dialog in the real window: the shipped page, signed in against the
stand-in server through the stand-in agent, opens it from the shell's rail."""
import os
import unittest

from ovra_server import OvraServer
from stub import StubAgent
from webdriver import app_session

APP = os.environ["OVRA_APP"]


class Settings(unittest.TestCase):
    def test_the_rail_opens_settings_on_this_computer(self):
        server = OvraServer()
        agent = StubAgent(extra_args=["--upstream", server.url], configured=True)
        try:
            with app_session(APP, env=agent.environment()) as s:
                s.execute("localStorage.setItem('ovra_api_key', 'ovra-demo-key');")
                s.command("POST", "/refresh", {})
                s.wait_for("return document.querySelector('.shell-rail__entry[data-section=settings]') !== null",
                           timeout=30)
                s.execute("document.querySelector('.shell-rail__entry[data-section=settings]').click();")
                s.wait_for("return document.querySelector('.settings-modal__tab.is-active') !== null")
                tabs = s.execute("return [...document.querySelectorAll('.settings-modal__tab')].map((b) => b.textContent)")
                # The desktop's own tab comes first, and a first opening lands on it.
                self.assertEqual(tabs[0], "This computer")
                self.assertEqual(s.execute("return document.querySelector('.settings-modal__tab.is-active').textContent"),
                                 "This computer")
                # No administrative tab for someone the shell does not know to be an administrator.
                self.assertNotIn("People", tabs)
        finally:
            agent.stop()
            server.stop()


if __name__ == "__main__":
    unittest.main()
