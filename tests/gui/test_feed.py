"""The feed in the real window: a conversation of the stand-in Ovra server, reached
through the stand-in agent, renders its Markdown, code, table and diagram under the
window's own content policy."""
import base64
import json
import os
import tempfile
import unittest

from ovra_server import OvraServer
from stub import StubAgent
from test_conversation import DEMO_API_KEY
from webdriver import app_session, in_window_view

APP = os.environ["OVRA_APP"]


def visible(selector):
    """A script that is true when the element is what the window shows at its centre."""
    return "const element = document.querySelector(" + json.dumps(selector) + ");" + VISIBLE


VISIBLE = """
if (!element || getComputedStyle(element).visibility !== 'visible') return false;
const box = element.getBoundingClientRect();
const hit = document.elementFromPoint(box.left + box.width / 2, box.top + Math.min(box.height / 2, 20));
return hit !== null && element.contains(hit);
"""


def build_view():
    return in_window_view("feed")


def keep_screenshot(session, name):
    """Saves what the window shows next to the test's other output, for a failed run."""
    folder = os.environ.get("OVRA_TEST_ARTIFACTS") or os.path.join(tempfile.gettempdir(), "ovra-test-artifacts")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, f"{name}.png")
    with open(path, "wb") as picture:
        picture.write(base64.b64decode(session.command("GET", "/screenshot")))
    return path


class Feed(unittest.TestCase):
    def open_feed(self, s, view, session):
        s.execute("localStorage.setItem('ovra_api_key', arguments[0]);"
                  "window.__OVRA_TEST_CONVERSATION__ = arguments[1];", DEMO_API_KEY, session)
        s.execute(view)
        s.wait_for("return document.querySelector("
                   "'#feed-harness .shell-conversation[data-history-loaded=true] [data-row-key]') !== null", timeout=30)

    def test_the_demo_conversations_render_markdown_code_table_and_diagram(self):
        view = build_view()
        server = OvraServer(token_delay_ms=5)
        agent = StubAgent(extra_args=["--upstream", server.url])
        try:
            with app_session(APP, env=agent.environment()) as s:
                step = "table"
                try:
                    self.open_feed(s, view, "session-trip")
                    s.wait_for("return document.querySelectorAll('.markdown-content table tbody tr').length === 3")
                    # Drawn where the person can see it, not merely present in the page.
                    s.wait_for(visible(".markdown-content table"))
                    self.assertEqual(s.execute(
                        "return document.querySelectorAll('.markdown-content input[type=checkbox]').length"), 2)
                    step = "code"
                    s.execute("document.querySelector('#feed-in-window').remove();")
                    self.open_feed(s, view, "session-build")
                    s.wait_for("return document.querySelector("
                               "'.block-code[data-language=ts] code.hljs .hljs-keyword') !== null")
                    s.wait_for(visible(".block-code[data-language=ts]"))
                    step = "diagram"
                    s.execute("document.querySelector('#feed-in-window').remove();")
                    self.open_feed(s, view, "session-release")
                    state = s.wait_for("const box = document.querySelector('.mermaid, .mermaid-error');"
                                       "return box && box.dataset.state !== 'loading' ? box.dataset.state : null",
                                       timeout=30)
                    self.assertEqual(state, "drawn", s.execute(
                        "return document.querySelector('.mermaid-error')?.textContent"))
                    s.wait_for(visible(".mermaid svg"))
                    self.assertIn("Publish", s.execute("return document.querySelector('.mermaid svg').textContent"))
                except Exception:
                    print("screenshot:", keep_screenshot(s, f"feed-{step}"))
                    raise
        finally:
            agent.stop()
            server.stop()


if __name__ == "__main__":
    unittest.main()
