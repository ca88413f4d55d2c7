"""The web client's server path through the real window: the page's bridged transport, the
agent link, the stand-in agent, and the stand-in Ovra server as its upstream."""
import os
import unittest

from ovra_server import app_with_server
from test_bridge import run

APP = os.environ["OVRA_APP"]


# Opens the realtime socket through the bridge and keeps every frame it receives.
OPEN_REALTIME = """
const socket = new window.__OVRA_TRANSPORT__.WebSocket('/api/ws?session_id=session-trip');
window.__realtime = socket;
socket.frames = [];
socket.onmessage = (event) => socket.frames.push(JSON.parse(event.data));
await new Promise((opened, failed) => { socket.onopen = opened; socket.onerror = () => failed(new Error('no socket')); });
"""


class StandInServer(unittest.TestCase):
    def setUp(self):
        context = app_with_server(APP)
        self.server, self.agent, self.session = context.__enter__()
        self.addCleanup(context.__exit__, None, None, None)

    def frames(self):
        return self.session.execute("return window.__realtime.frames")

    def test_a_rest_call_reaches_the_server_and_its_answer_comes_back(self):
        outcome, got = run(self.session, """
            const response = await window.__OVRA_TRANSPORT__.fetch('/api/sessions/session-log/messages?limit=2',
                {headers: {'X-API-Key': 'ovra-demo-key'}});
            return {status: response.status, body: await response.json()};
        """)
        self.assertEqual(outcome, "ok", got)
        self.assertEqual(got["status"], 200)
        self.assertEqual(len(got["body"]["messages"]), 2)
        self.assertTrue(got["body"]["has_more"])
        [request] = [r for r in self.server.received()["requests"] if r["operation"] == "getMessages"]
        self.assertEqual((request["query"], request["headers"].get("x-api-key")), ("limit=2", "ovra-demo-key"))

    def test_the_realtime_socket_greets_and_streams_a_turn_end_to_end(self):
        self.server.turn([{"type": "content_start"}, {"type": "content_delta", "content": "Hello "},
                          {"type": "content_delta", "content": "there"}, {"type": "complete", "metadata": {}}])
        outcome, got = run(self.session, OPEN_REALTIME + "return true;")
        self.assertEqual(outcome, "ok", got)
        self.session.wait_for("return window.__realtime.frames.some(f => f.type === 'connection_ack')", timeout=20)

        run(self.session, """window.__realtime.send(JSON.stringify({type: 'send_message',
            payload: {session_id: 'session-trip', prompt: 'Hi', stream: true, request_id: 'req-window'}})); return true;""")
        self.session.wait_for("return window.__realtime.frames.some(f => f.type === 'agent_response')", timeout=20)
        frames = self.frames()
        chunks = [f["payload"]["type"] for f in frames if f["type"] == "stream_chunk"]
        self.assertEqual(chunks, ["content_start", "content_delta", "content_delta", "complete"])
        reply = next(f["payload"] for f in frames if f["type"] == "agent_response")
        self.assertEqual(reply["content"], "Hello there")
        sent = [f["message"] for f in self.server.received()["frames"] if f["socket"] == "realtime"]
        self.assertEqual(sent[-1]["payload"]["request_id"], "req-window")

    def test_a_dropped_socket_closes_in_the_page_and_a_new_one_is_greeted_again(self):
        run(self.session, OPEN_REALTIME + "return true;")
        self.session.wait_for("return window.__realtime.frames.some(f => f.type === 'connection_ack')", timeout=20)
        run(self.session, "window.__realtime.onclose = (e) => { window.__closed = e.code; }; return true;")
        self.assertEqual(self.server.drop(), 1)
        self.session.wait_for("return window.__closed !== undefined", timeout=20)
        self.assertEqual(self.session.execute("return window.__closed"), 1006)
        outcome, got = run(self.session, OPEN_REALTIME + "return true;")
        self.assertEqual(outcome, "ok", got)
        self.session.wait_for("return window.__realtime.frames.some(f => f.type === 'connection_ack')", timeout=20)


if __name__ == "__main__":
    unittest.main()
