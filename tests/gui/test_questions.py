"""Native questions asked for the page, answered through the X server, against the
stand-in agent: approvals and HTTP calls that need confirmation."""
import os
import threading
import time
import unittest

import dialogs
from stub import StubAgent
from webdriver import app_session, wait_for_agent_link

APP = os.environ["OVRA_APP"]


def start_invoke(session, command, args):
    """Starts a command from the page without waiting; `result(session)` reads its answer."""
    session.execute("""
        window.__answer = undefined;
        window.__OVRA_IPC__.invoke(arguments[0], arguments[1]).then(
            v => { window.__answer = ['ok', v]; }, e => { window.__answer = ['err', String(e.message)]; });
    """, command, args)


def result(session, timeout=20):
    return session.wait_for("return window.__answer", timeout=timeout)


class Questions(unittest.TestCase):
    def setUp(self):
        self.agent = StubAgent()
        self.context = app_session(APP, env=self.agent.environment())
        self.session = self.context.__enter__()
        wait_for_agent_link(self.session)

    def tearDown(self):
        self.context.__exit__(None, None, None)
        self.agent.stop()

    def sent(self, op):
        return [line for line in self.agent.recorded() if line.get("op") == op]

    def open_approval(self, request):
        self.agent.send({"event": "approval", "request": request})
        self.session.wait_for("return true")
        deadline = time.monotonic() + 10
        while True:
            start_invoke(self.session, "edge_approvals", {})
            if any(r.get("id") == request["id"] for r in result(self.session)[1]):
                return
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.1)

    def test_allowing_an_approval_asks_first_and_then_answers_the_agent(self):
        self.agent.reply("approval.respond", {"ok": True, "done": "yes"})
        self.open_approval({"id": "r1", "summary": "list the files in 100% of folders", "agent": "Ovra"})
        start_invoke(self.session, "approval_answer", {"requestId": "r1", "allow": True})
        dialogs.press("Allow this?", "Return")  # Enter alone never consents
        self.assertEqual(result(self.session), ["ok", {"cancelled": True, "ok": True}])
        self.assertEqual(self.sent("approval.respond"), [])

        start_invoke(self.session, "approval_answer", {"requestId": "r1", "allow": True, "remember": None})
        dialogs.allow("Allow this?")
        outcome, reply = result(self.session)
        self.assertEqual(reply["done"], "yes")
        [sent] = self.sent("approval.respond")
        self.assertEqual((sent["allowed"], sent["remember"], sent["request_id"]), (True, False, "r1"))

    def test_denying_sends_at_once_without_a_question(self):
        self.agent.reply("approval.respond", {"ok": True})
        self.open_approval({"id": "r2", "summary": "delete a file"})
        start_invoke(self.session, "approval_answer", {"requestId": "r2", "allow": False})
        self.assertEqual(result(self.session)[0], "ok")
        self.assertTrue(dialogs.absent("Allow this?", wait=0.5))
        [sent] = self.sent("approval.respond")
        self.assertEqual(sent["allowed"], False)

    def test_a_confirmed_call_goes_out_only_after_yes(self):
        self.agent.reply("ovra.http.check", {"ok": True, "confirm": "teams", "target": "Research"})
        self.agent.reply("ovra.http", {"ok": True, "status": 201})
        request = {"method": "post", "path": "/api/teams/1", "body_base64": "e30=", "extra": 1}
        start_invoke(self.session, "ovra_http_confirmed", {"request": request})
        dialogs.decline("Change the team \u201cResearch\u201d?")
        self.assertEqual(result(self.session), ["ok", {"cancelled": True, "ok": True}])
        self.assertEqual(self.sent("ovra.http"), [])

        start_invoke(self.session, "ovra_http_confirmed", {"request": request})
        dialogs.allow("Change the team \u201cResearch\u201d?")
        self.assertEqual(result(self.session)[1]["status"], 201)
        [sent] = self.sent("ovra.http")
        self.assertEqual((sent["method"], sent["path"], sent["confirmed"]), ("POST", "/api/teams/1", True))
        self.assertNotIn("extra", sent)
        self.assertEqual(len(self.sent("ovra.http.check")), 2)


if __name__ == "__main__":
    unittest.main()
