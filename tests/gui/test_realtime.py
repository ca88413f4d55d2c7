"""The web client's realtime socket in the real window: it runs through the bridge and the
agent, and comes back by itself after the agent restarts."""
import os
import time
import unittest

from ovra_server import OvraServer
from stub import StubAgent
from webdriver import app_session

APP = os.environ["OVRA_APP"]


class Realtime(unittest.TestCase):
    @staticmethod
    def socket_paths(server):
        return [r["path"] for r in server.received()["requests"] if r["path"] == "/api/ws"]

    def test_the_socket_survives_an_agent_restart(self):
        server = OvraServer()
        agent = StubAgent(extra_args=["--upstream", server.url])
        try:
            with app_session(APP, env=agent.environment()) as s:
                s.execute("localStorage.setItem('ovra_api_key', 'ovra-demo-key');")
                s.command("POST", "/refresh", {})
                s.wait_for("return document.readyState === 'complete' && "
                           "document.querySelector('#realtime[data-connected=true]') !== null", timeout=30)
                self.assertEqual(self.socket_paths(server), ["/api/ws"])

                agent.stop()
                s.wait_for("return document.querySelector('#realtime[data-connected=false]') !== null", timeout=15)
                s.wait_for("return document.querySelector('#realtime').textContent.length > 0", timeout=10)
                lost = s.execute("return document.querySelector('#realtime').textContent")

                agent.start()
                s.wait_for("return document.querySelector('#realtime[data-connected=true]') !== null", timeout=40)
                back = s.execute("return document.querySelector('#realtime').textContent")
                self.assertIn("Can't reach Ovra. Trying again", lost)
                self.assertIn("Connected again", back)
                self.assertGreaterEqual(len(self.socket_paths(server)), 2)
        finally:
            agent.stop()
            server.stop()


if __name__ == "__main__":
    unittest.main()
