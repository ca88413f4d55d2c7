"""The web client's realtime socket in the real window: it runs through the bridge and the
agent, and comes back by itself after the agent restarts."""
import os
import time
import unittest

from stub import StubAgent
from upstream import Upstream
from webdriver import app_session

APP = os.environ["OVRA_APP"]


class Realtime(unittest.TestCase):
    def test_the_socket_survives_an_agent_restart(self):
        upstream = Upstream()
        agent = StubAgent(extra_args=["--upstream", upstream.url])
        try:
            with app_session(APP, env=agent.environment()) as s:
                s.execute("localStorage.setItem('ovra_api_key', 'test-key');")
                s.command("POST", "/refresh", {})
                s.wait_for("return document.readyState === 'complete' && "
                           "document.querySelector('#realtime[data-connected=true]') !== null", timeout=30)
                self.assertTrue(any(r["path"] == "/api/ws" for r in upstream.seen))

                agent.stop()
                s.wait_for("return document.querySelector('#realtime[data-connected=false]') !== null", timeout=15)
                s.wait_for("return document.querySelector('#realtime').textContent.length > 0", timeout=10)
                lost = s.execute("return document.querySelector('#realtime').textContent")

                agent.start()
                s.wait_for("return document.querySelector('#realtime[data-connected=true]') !== null", timeout=40)
                back = s.execute("return document.querySelector('#realtime').textContent")
                self.assertIn("Can't reach Ovra. Trying again", lost)
                self.assertIn("Connected again", back)
                self.assertGreaterEqual(len([r for r in upstream.seen if r["path"] == "/api/ws"]), 2)
        finally:
            agent.stop()
            upstream.stop()


if __name__ == "__main__":
    unittest.main()
