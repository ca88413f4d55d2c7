"""Approvals in the real window, through the bridged transport and the stand-in agent in
front of the stand-in Ovra server: a decision whose reply is a redirect is refused, not
followed, and a card shows an agent's markup as the characters it wrote."""
import os
import unittest

from ovra_server import OvraServer
from stub import StubAgent
from webdriver import app_session, in_window_view

APP = os.environ["OVRA_APP"]
SESSION = "session-trip"
DEMO_API_KEY = "ovra-demo-key"
REASON = "<b>Urgent</b><img src=x onerror=\"document.title='taken'\"> & more"
CALL = {
    "id": "approval-markup",
    "tool_name": "crm_update",
    "agent_id": "agent-ovra",
    "description": "Update the booking in the CRM",
    "details": {
        "connected_system": {"system": "CRM", "kind": "change", "tool": "update_booking", "started_by": "Ana Rivera"},
        "arguments": {"reason": REASON, "booking": "B-12"},
    },
    "mode": "sync",
    "status": "pending",
    "created_at": "2026-12-26T09:00:00Z",
    "session_id": SESSION,
}


def build_view():
    return in_window_view("approvals")


def row(approval):
    return f".approval-bar__row[data-approval=\"{approval}\"]"


class Approvals(unittest.TestCase):
    def test_a_redirected_decision_fails_and_a_card_shows_markup_as_text(self):
        view = build_view()
        server = OvraServer()
        agent = StubAgent(extra_args=["--upstream", server.url])
        try:
            server.call("POST", "/approvals", {"approval": CALL})
            # Were the redirect followed, this address would answer, and the server would record it.
            server.reply(operation="settleApproval", status=307, times=2,
                         headers={"location": "/api/approvals/approval-fado/approve-elsewhere"})
            with app_session(APP, env=agent.environment()) as s:
                s.execute("localStorage.setItem('ovra_api_key', arguments[0]);"
                          "window.__OVRA_TEST_CONVERSATION__ = arguments[1];", DEMO_API_KEY, SESSION)
                s.execute(view)
                s.wait_for(f"return document.querySelector('{row('approval-fado')} .approval-card__approve') !== null",
                           timeout=30)

                why = s.execute(f"return document.querySelector('{row('approval-markup')} .approval-bar__why').textContent")
                self.assertEqual(why, "Why: " + REASON)
                self.assertTrue(s.execute(f"return document.querySelector('{row('approval-markup')} b, "
                                          f"{row('approval-markup')} img') === null"))

                # The bridged fetch itself refuses the redirect, as the page's own fetch would.
                refused = s.execute_async("""
                    window.__OVRA_TRANSPORT__.fetch('/api/approvals/approval-fado/approve',
                        {method: 'POST', redirect: 'error'})
                      .then((response) => done('answered ' + response.status),
                            (error) => done(error.name));
                """)
                self.assertEqual(refused, "TypeError")

                s.execute(f"document.querySelector('{row('approval-fado')} .approval-card__approve').click();")
                s.wait_for(f"return document.querySelector('{row('approval-fado')} .approval-status__text')"
                           "?.textContent === 'Decision unconfirmed'", timeout=20)
                hint = s.execute(f"return document.querySelector('{row('approval-fado')} .approval-status__hint').textContent")
                self.assertEqual(hint, "You chose “Approve”. Check the status when connected. Ovra won’t retry automatically.")
                self.assertNotEqual(s.execute("return document.title"), "taken")
            requests = server.received()["requests"]
            self.assertEqual([r["path"] for r in requests if r["operation"] == "settleApproval"],
                             ["/api/approvals/approval-fado/approve"] * 2)
            self.assertFalse([r for r in requests if r["path"].endswith("approve-elsewhere")])
            state = server.call("GET", "/state")["data"]["approvals"]
            self.assertEqual([a["status"] for a in state if a["id"] == "approval-fado"], ["pending"])
        finally:
            agent.stop()
            server.stop()


if __name__ == "__main__":
    unittest.main()
