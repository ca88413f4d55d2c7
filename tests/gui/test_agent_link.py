"""The agent link as the page sees it, in the real window with the stand-in agent."""
import json
import os
import time
import unittest

from stub import StubAgent
from webdriver import app_session

APP = os.environ["OVRA_APP"]

COLLECT = """
window.__seen = [];
Promise.all([
  window.__OVRA_IPC__.listen('edge://connection', e => window.__seen.push(['connection', e.payload])),
  window.__OVRA_IPC__.listen('edge://event', e => window.__seen.push(['event', e.payload])),
]).then(() => done(true), e => done(String(e)));
"""


def invoke(session, command, args="{}"):
    return session.execute_async(
        "window.__OVRA_IPC__.invoke(%r, %s).then(v => done(['ok', v]), e => done(['err', String(e.message)]));"
        % (command, args))


class AgentLink(unittest.TestCase):
    def setUp(self):
        self.agent = StubAgent()
        self.agent.reply("status", {"ok": True, "state": "idle"})
        self.context = app_session(APP, env=self.agent.environment())
        self.session = self.context.__enter__()
        self.assertTrue(self.session.execute_async(COLLECT))
        self.session.wait_for("return true", timeout=1)

    def tearDown(self):
        self.context.__exit__(None, None, None)
        self.agent.stop()

    def wait_connected(self):
        deadline = time.monotonic() + 15
        while invoke(self.session, "edge_connected") != ["ok", True]:
            self.assertLess(time.monotonic(), deadline, "never connected")
            time.sleep(0.1)
        # Once the link is up the tray asks for the agent's status once; the page's own
        # calls are the ones after it.
        self.agent.wait(op="status")

    def calls(self, op):
        return [line for line in self.agent.recorded() if line.get("op") == op]

    def test_events_and_calls_pass_through_unchanged(self):
        s = self.session
        self.wait_connected()
        self.assertIn("ovra-desktop: connected to the agent at ", s.log())
        pushed = {"event": "custom.thing", "list": [1, "é", None], "nested": {"b": 2, "a": 1}}
        self.agent.send(pushed)
        s.wait_for("return window.__seen.some(([kind]) => kind === 'event')")
        self.assertIn(["event", pushed], s.execute("return window.__seen"))

        outcome, reply = invoke(s, "edge_call", '{"op": "status"}')
        self.assertEqual(outcome, "ok")
        self.assertEqual(reply["state"], "idle")
        self.assertIsInstance(reply["id"], int)
        # The tray may ask for the status again (a refresh for the connection that lands
        # after its first one); the page's own call is the one with the reply's id.
        self.assertEqual([line for line in self.calls("status") if line["id"] == reply["id"]],
                         [{"id": reply["id"], "op": "status"}])

    def test_events_keep_their_order_whatever_their_size(self):
        # Small deliveries and large ones reach the page by different ways, and a small one
        # sent after a large one can arrive first; the page must still see the agent's order.
        s = self.session
        self.wait_connected()
        s.execute("window.__seen = [];")
        sizes = [10 if i % 3 else 300_000 for i in range(30)]
        lines = "".join(json.dumps({"event": "custom.seq", "n": i, "fill": "x" * size}) + "\n"
                        for i, size in enumerate(sizes))
        self.agent.command({"cmd": "raw", "text": lines})
        s.wait_for("return window.__seen.filter(([k, p]) => k === 'event' && p.event === 'custom.seq').length >= 30",
                   timeout=20)
        seen = s.execute("""return window.__seen.filter(([k, p]) => k === 'event' && p.event === 'custom.seq')
                                 .map(([k, p]) => [p.n, p.fill.length]);""")
        self.assertEqual(seen, [[i, size] for i, size in enumerate(sizes)])

    def test_a_hostile_event_never_holds_up_the_ones_after_it(self):
        # An event nested two million arrays deep is not taken as JSON; the small and large
        # events after it still arrive, in order.
        s = self.session
        self.wait_connected()
        s.execute("window.__seen = [];")
        depth = 2_000_000
        self.agent.command({"cmd": "raw", "text": '{"event":"custom.deep","payload":', "fill": "[", "count": depth,
                            "suffix": "]" * depth + "}\n"})
        sizes = [10, 300_000, 10, 300_000]
        self.agent.command({"cmd": "raw", "text": "".join(
            json.dumps({"event": "custom.after", "n": i, "fill": "x" * size}) + "\n" for i, size in enumerate(sizes))})
        s.wait_for("return window.__seen.filter(([k, p]) => k === 'event' && p.event === 'custom.after').length >= 4",
                   timeout=20)
        seen = s.execute("return window.__seen.filter(([k]) => k === 'event').map(([k, p]) => [p.event, p.n]);")
        self.assertEqual(seen, [["custom.after", i] for i in range(4)])

    def test_a_proto_member_means_the_same_whatever_the_size(self):
        # "__proto__" is an ordinary member in JSON, however it is spelled and however large
        # the event; it must never become the payload's prototype.
        s = self.session
        self.wait_connected()
        s.execute("window.__seen = [];")
        lines = ""
        for n, (size, name) in enumerate([(10, "__proto__"), (300_000, "__proto__"), (300_000, "\\u005f_proto__")]):
            lines += '{"event":"custom.proto","n":%d,"fill":"%s","%s":{"polluted":true}}\n' % (n, "x" * size, name)
        self.agent.command({"cmd": "raw", "text": lines})
        s.wait_for("return window.__seen.filter(([k, p]) => k === 'event' && p.event === 'custom.proto').length >= 3",
                   timeout=20)
        seen = s.execute("""return window.__seen.filter(([k, p]) => k === 'event' && p.event === 'custom.proto')
            .map(([k, p]) => [p.n, Object.getPrototypeOf(p) === Object.prototype, p.polluted === undefined,
                              Object.prototype.hasOwnProperty.call(p, '__proto__') && p['__proto__'].polluted === true]);""")
        self.assertEqual(seen, [[n, True, True, True] for n in range(3)])

    def test_a_reloaded_page_listens_afresh(self):
        s = self.session
        self.wait_connected()
        self.agent.send({"event": "custom.before"})
        s.wait_for("return window.__seen.some(([k, p]) => k === 'event' && p.event === 'custom.before')")
        s.execute("location.reload();")
        s.wait_for("return document.readyState === 'complete' && !window.__seen", timeout=15)
        self.assertTrue(s.execute_async(COLLECT))
        self.agent.send({"event": "custom.after"})
        s.wait_for("return window.__seen.some(([k, p]) => k === 'event' && p.event === 'custom.after')")

    def test_the_page_sees_the_link_drop_and_return(self):
        s = self.session
        self.wait_connected()
        s.execute("window.__seen = [];")
        self.agent.command({"cmd": "drop"})
        s.wait_for("return window.__seen.filter(([k]) => k === 'connection').length >= 2", timeout=15)
        connections = [payload for kind, payload in s.execute("return window.__seen") if kind == "connection"]
        self.assertEqual(connections[:2], [{"connected": False}, {"connected": True}])
        self.assertIn("ovra-desktop: the agent disconnected", s.log())

    def test_calls_are_refused_at_once_without_an_agent(self):
        s = self.session
        self.wait_connected()
        self.agent.stop()
        s.wait_for("return window.__seen.some(([k, p]) => k === 'connection' && p.connected === false)")
        started = time.monotonic()
        self.assertEqual(invoke(s, "edge_call", '{"op": "status"}'),
                         ["ok", {"error": "Not connected to this computer's Ovra agent.", "ok": False}])
        self.assertLess(time.monotonic() - started, 5)
        self.assertEqual(invoke(s, "edge_session"), ["ok", None])
        self.assertEqual(invoke(s, "edge_approvals"), ["ok", []])

    def test_gate_and_argument_errors(self):
        s = self.session
        self.wait_connected()
        self.assertEqual(invoke(s, "edge_call", '{"op": "mcp.install"}'),
                         ["ok", {"error": "Not available in the app.", "ok": False}])
        outcome, message = invoke(s, "edge_call", "{}")
        self.assertEqual(outcome, "err")
        self.assertIn("op", message)
        outcome, _ = invoke(s, "edge_call", '{"op": 7}')
        self.assertEqual(outcome, "err")

    def test_a_foreign_frame_cannot_reach_the_agent(self):
        s = self.session
        self.wait_connected()
        s.enter_foreign_frame()
        try:
            s.execute_async("""
                fetch('ipc://localhost/edge_call', {method: 'POST', body: '{"op":"conversation.list"}',
                      headers: {'Content-Type': 'text/plain'}}).then(() => done(1), () => done(0));
            """)
        finally:
            s.leave_frame()
        deadline = time.monotonic() + 5
        while "refused the command edge_call from a page outside the app" not in s.log():
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.1)
        # An operation nothing else in the app sends, so any line of it came from the frame.
        self.assertEqual(self.calls("conversation.list"), [])


if __name__ == "__main__":
    unittest.main()
