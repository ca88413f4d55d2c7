"""The shell's main-pane views in the real window: a channel thread drawn through the
shell's registry posts over the bridge and streams the agent's reply over the bridged
socket; and on the shipped page, the desktop host's strip shows under the header of a
conversation kept apart from its agent's others whose folder is lent, with the held
note of the terminal that holds it in the composer's place."""
import os
import unittest

from ovra_server import OvraServer
from stub import StubAgent
from webdriver import app_session, in_window_view

APP = os.environ["OVRA_APP"]
DEMO_API_KEY = "ovra-demo-key"
FOLDER = "/tmp/ovra-lent-folder"


def set_text(session, selector, text):
    session.execute("""
        const box = document.querySelector(arguments[0]);
        Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, arguments[1]);
        box.dispatchEvent(new Event('input', {bubbles: true}));
    """, selector, text)


class Views(unittest.TestCase):
    def test_a_channel_thread_streams_the_reply_to_a_post(self):
        view = in_window_view("views")
        server = OvraServer(token_delay_ms=5)
        agent = StubAgent(extra_args=["--upstream", server.url])
        try:
            server.turn([
                {"type": "content_start"},
                {"type": "content_delta", "content": "Launch on "},
                {"type": "content_delta", "content": "the 12th."},
                {"type": "complete", "metadata": {}, "delay_ms": 500},
            ], session_id="thread-plan")
            with app_session(APP, env=agent.environment()) as s:
                s.execute("localStorage.setItem('ovra_api_key', arguments[0]);"
                          "window.__OVRA_TEST_VIEW_TARGET__ = arguments[1];", DEMO_API_KEY,
                          {"kind": "channel", "channelId": "channel-launch", "threadId": "thread-plan", "title": "Launch plan"})
                s.execute(view)
                s.wait_for("return document.querySelector("
                           "'.shell-target[data-conversation=thread-plan][data-history-loaded=true]') !== null", timeout=30)
                s.wait_for("return document.querySelector('.shell-feed').textContent.includes('The press kit is ready')")
                set_text(s, ".shell-composer__input", "When do we launch?")
                s.wait_for("return document.querySelector('.shell-composer__input').value === 'When do we launch?'")
                s.execute("document.querySelector('.shell-composer__send').click();")
                s.wait_for("return document.querySelector('.shell-feed').textContent.includes('Launch on the 12th.')",
                           timeout=20)
            posts = [r for r in server.received()["requests"] if r.get("operation") == "postThreadMessage"]
            self.assertEqual([r.get("body") for r in posts], [{"content": "When do we launch?"}])
        finally:
            agent.stop()
            server.stop()

    def test_the_host_strip_and_held_note_show_in_the_conversation_on_the_shipped_page(self):
        agent = StubAgent(demo=True, configured=True)
        try:
            agent.reply("status", {"ok": True, "connected": True, "signed_in": True, "busy": [], "restart_pending": [],
                                   "terminals": [{"pid": 4242, "session_id": "session-log", "cwd": FOLDER}],
                                   "folders": [{"path": FOLDER, "holders": ["session:session-log"],
                                                "held_by": [{"holder": "session:session-log", "home": True}]}]})
            agent.reply("conversation.list", {"ok": True, "sessions": [{"id": "session-log", "metadata": {"cwd": FOLDER}}]})
            with app_session(APP, env=agent.environment()) as s:
                s.wait_for("return document.querySelector("
                           "'.app-web-shell .shell-frame[data-lists-loaded=true]') !== null", timeout=30)
                s.execute("document.querySelector('.shell-rail__entry[data-section=direct]').click();")
                s.wait_for("return document.querySelector('.shell-row[data-row=session-log]') !== null")
                s.execute("document.querySelector('.shell-row[data-row=session-log]').click();")
                s.wait_for("return document.querySelector("
                           "'.shell-target[data-conversation=session-log][data-history-loaded=true]') !== null", timeout=20)
                s.wait_for("const b = document.querySelector("
                           "'.shell-conversation__header + .shell-conversation__strip .app-strip-summary');"
                           "return b !== null && b.textContent === '💻 📁 ovra-lent-folder'", timeout=20)
                s.wait_for("const n = document.querySelector('.shell-held-notice .shell-held-notice__label');"
                           f"return n !== null && n.textContent === 'Held by ovra in {FOLDER}'")
                self.assertIsNone(s.execute("return document.querySelector('.shell-target .shell-composer__input')"))
                self.assertEqual(s.execute("return document.querySelector('.shell-held-notice__action').textContent"),
                                 "Go to terminal")
        finally:
            agent.stop()


if __name__ == "__main__":
    unittest.main()
