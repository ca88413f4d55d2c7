"""The conversation engine in the real window: a reply the stand-in Ovra server streams
reaches the open conversation over the bridged socket, through the stand-in agent."""
import json
import os
import unittest

from ovra_server import OvraServer
from stub import StubAgent
from webdriver import app_session, in_window_view

APP = os.environ["OVRA_APP"]
SESSION = "session-trip"
DEMO_API_KEY = "ovra-demo-key"


def build_view():
    return in_window_view("conversation")


def relayed_messages(agent):
    """The realtime messages the page sent, as the stand-in agent relayed them."""
    found = []
    for line in agent.recorded():
        if line.get("op") == "ovra.ws.send" and isinstance(line.get("text"), str):
            found.append(json.loads(line["text"]))
    return found


class Conversation(unittest.TestCase):
    def test_a_streamed_reply_arrives_over_the_bridged_socket(self):
        view = build_view()
        server = OvraServer(token_delay_ms=5)
        agent = StubAgent(extra_args=["--upstream", server.url])
        try:
            server.turn([
                {"type": "content_start"},
                {"type": "content_delta", "content": "Fado on "},
                {"type": "content_delta", "content": "Thursday."},
                {"type": "complete", "metadata": {}, "delay_ms": 1500},
            ], session_id=SESSION)
            with app_session(APP, env=agent.environment()) as s:
                s.execute("localStorage.setItem('ovra_api_key', arguments[0]);"
                          "window.__OVRA_TEST_CONVERSATION__ = arguments[1];", DEMO_API_KEY, SESSION)
                s.execute(view)
                s.wait_for("return document.querySelector("
                           "'#conversation[data-connected=true][data-history-loaded=true]') !== null", timeout=30)
                s.execute("""
                    const draft = document.querySelector('#draft');
                    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(draft, arguments[0]);
                    draft.dispatchEvent(new Event('input', {bubbles: true}));
                """, "When is the fado night?")
                s.wait_for("return document.querySelector('#draft').value === 'When is the fado night?'")
                s.execute("document.querySelector('#send').click();")
                s.wait_for("return document.querySelector('#streaming').textContent === 'Fado on Thursday.'",
                           timeout=20)
                s.wait_for("const last = document.querySelector('#messages li:last-child');"
                           "return document.querySelector('#conversation').dataset.streaming === 'false' &&"
                           " last.dataset.role === 'assistant' && last.textContent === 'Fado on Thursday.'",
                           timeout=20)
                self.assertEqual(s.execute("return document.querySelector('#send-result').textContent"), "sent")
            sent = [m for m in relayed_messages(agent) if m.get("type") == "send_message"]
            self.assertEqual(len(sent), 1, sent)
            self.assertEqual(sent[0]["payload"]["session_id"], SESSION)
            self.assertEqual(sent[0]["payload"]["prompt"], "When is the fado night?")
        finally:
            agent.stop()
            server.stop()


if __name__ == "__main__":
    unittest.main()
