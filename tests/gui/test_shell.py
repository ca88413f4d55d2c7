"""The signed-in shell in the real window, through the stand-in agent's bridge to the
stand-in Ovra server: its lists load, a conversation opens and a reply streams into it,
and a terminal on a workspace echoes what is typed."""
import os
import unittest

from ovra_server import OvraServer
from stub import StubAgent
from webdriver import app_session, in_window_view

APP = os.environ["OVRA_APP"]
DEMO_API_KEY = "ovra-demo-key"


def build_view():
    return in_window_view("shell")


def set_text(session, selector, text):
    session.execute("""
        const box = document.querySelector(arguments[0]);
        Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, arguments[1]);
        box.dispatchEvent(new Event('input', {bubbles: true}));
    """, selector, text)


class Shell(unittest.TestCase):
    def test_lists_a_conversation_a_streamed_reply_and_an_echoing_terminal(self):
        view = build_view()
        server = OvraServer(token_delay_ms=5)
        agent = StubAgent(extra_args=["--upstream", server.url])
        try:
            server.turn([
                {"type": "content_start"},
                {"type": "content_delta", "content": "The build "},
                {"type": "content_delta", "content": "is green again."},
                {"type": "complete", "metadata": {}, "delay_ms": 500},
            ], session_id="session-build")
            with app_session(APP, env=agent.environment()) as s:
                s.execute("localStorage.setItem('ovra_api_key', arguments[0]);", DEMO_API_KEY)
                s.execute(view)
                s.wait_for("return document.querySelector('.shell-frame[data-lists-loaded=true]') !== null", timeout=30)
                s.execute("document.querySelector('.shell-rail__entry[data-section=direct]').click();")
                s.wait_for("return document.querySelector('.shell-row[data-row=session-build]') !== null")
                s.execute("document.querySelector('.shell-row[data-row=session-build]').click();")
                s.wait_for("return document.querySelector("
                           "'.shell-target[data-conversation=session-build][data-history-loaded=true]') !== null",
                           timeout=20)
                set_text(s, ".shell-composer__input", "Is the build fixed?")
                s.wait_for("return document.querySelector('.shell-composer__input').value === 'Is the build fixed?'")
                s.execute("document.querySelector('.shell-composer__send').click();")
                s.wait_for("return document.querySelector('.shell-target').textContent.includes('The build is green again.')",
                           timeout=20)

                s.execute("document.querySelector('.shell-terminal-toggle').click();")
                s.wait_for("const rows = document.querySelector('.terminal-view .xterm-rows');"
                           "return rows !== null && rows.textContent.includes('demo@workspace')", timeout=20)
                s.execute("document.querySelector('.terminal-view textarea').focus();")
                s.execute("""
                    const input = document.querySelector('.terminal-view textarea');
                    for (const key of ['e', 'c', 'h', 'o', ' ', 'h', 'é']) {
                      input.dispatchEvent(new InputEvent('input', {data: key, inputType: 'insertText', bubbles: true}));
                    }
                    input.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', keyCode: 13, bubbles: true}));
                """)
                s.wait_for("return document.querySelector('.terminal-view .xterm-rows').textContent.includes('hé')",
                           timeout=20)
            opened = [request for request in server.received()["requests"] if request["path"] == "/api/ws/terminal"]
            self.assertTrue(opened)
            self.assertTrue(all("api_key" not in request["query"] for request in opened), opened)
        finally:
            agent.stop()
            server.stop()


if __name__ == "__main__":
    unittest.main()
