"""The web client's realtime socket in the real window: it runs through the bridge and the
agent, and comes back by itself after the agent restarts."""
import os
import time
import unittest

from ovra_server import signed_in_app

APP = os.environ["OVRA_APP"]


class Realtime(unittest.TestCase):
    @staticmethod
    def socket_paths(server):
        return [r["path"] for r in server.received()["requests"] if r["path"] == "/api/ws"]

    def test_the_socket_survives_an_agent_restart(self):
        with signed_in_app(APP) as (server, agent, s):
            s.wait_for("return document.querySelector('.app-web-shell .web-shell') !== null", timeout=30)
            deadline = time.monotonic() + 30
            while self.socket_paths(server) != ["/api/ws"]:
                self.assertLess(time.monotonic(), deadline, "the shell never opened its realtime socket")
                time.sleep(0.2)

            # Back within the link's grace, the shell stays and its banner tells the story.
            agent.stop()
            banner = "return document.querySelector('.connection-banner')?.textContent"
            lost = s.wait_for(banner, timeout=15)
            agent.start()
            back = s.wait_for("return document.querySelector('.connection-banner--back')?.textContent", timeout=40)
            self.assertIn("Can't reach Ovra. Trying again", lost)
            self.assertIn("Connected again", back)
            self.assertGreaterEqual(len(self.socket_paths(server)), 2)


if __name__ == "__main__":
    unittest.main()
