"""What an open conversation offers, on the shipped page in the real window with the
stand-in agent and server: an agent's conversation opened from the rail streams its reply
with no connection warning; a voice conversation listens on the mock microphone and
"End voice conversation" lets the microphone go; and "Reply" on a message that waits for
the person sends the answer as a reply to it, with the quote above the composer until then."""
import json
import os
import time
import unittest

from ovra_server import signed_in_app
from stub import StubAgent
from webdriver import app_session

APP = os.environ["OVRA_APP"]

# Kept by the page from the start: every microphone stream it opens, to see them let go.
WATCH_MICROPHONE = """
if (!window.__streams) {
  window.__streams = [];
  const ask = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
  navigator.mediaDevices.getUserMedia = async (c) => { const s = await ask(c); window.__streams.push(s); return s; };
}
"""


def set_text(session, selector, text):
    session.execute("""
        const box = document.querySelector(arguments[0]);
        Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, arguments[1]);
        box.dispatchEvent(new Event('input', {bubbles: true}));
    """, selector, text)


def relayed(agent, kind):
    found = []
    for line in agent.recorded():
        if line.get("op") == "ovra.ws.send" and isinstance(line.get("text"), str):
            message = json.loads(line["text"])
            if message.get("type") == kind:
                found.append(message["payload"])
    return found


def banner_shown(session):
    return session.execute("return document.querySelector('.connection-banner:not(.connection-banner--back)') !== null")


class ConversationFeatures(unittest.TestCase):
    def open_shell(self, s):
        s.wait_for("return document.querySelector('.shell-frame[data-lists-loaded=true]') !== null", timeout=30)

    def open_agent(self, s):
        s.execute("document.querySelector('.shell-rail__agent[data-agent=agent-ovra]').click();")
        s.wait_for("return document.querySelector('.shell-target[data-conversation=\"unified:agent-ovra\"][data-history-loaded=true]') !== null",
                   timeout=20)

    def test_an_agents_conversation_streams_its_reply_with_no_connection_warning(self):
        # As the run command starts it: the demo agent signs the window in by its cookie
        # session and lands it on the conversation it follows, which names no agent.
        agent = StubAgent(demo=True, configured=True)
        try:
            with app_session(APP, env=agent.environment()) as s:
                self.open_shell(s)
                s.wait_for("return document.querySelector('.shell-target[data-conversation=\"unified:agent-ovra\"]') !== null",
                           timeout=20)
                s.execute("document.querySelector('.shell-rail__agent[data-agent=agent-ovra]').click();")
                s.wait_for("return document.querySelector('.shell-target[data-conversation=\"unified:agent-ovra\"][data-history-loaded=true]') !== null",
                           timeout=20)
                set_text(s, ".shell-composer__input", "Where for breakfast?")
                s.wait_for("return document.querySelector('.shell-composer__input').value === 'Where for breakfast?'")
                s.execute("document.querySelector('.shell-composer__send').click();")
                answered = "return document.querySelector('.shell-feed').textContent.includes('You asked: Where for breakfast?')"
                deadline = time.monotonic() + 30
                while not s.execute(answered):
                    self.assertFalse(banner_shown(s), "the window said it could not reach Ovra while the reply streamed")
                    self.assertLess(time.monotonic(), deadline, "the reply never arrived")
                    time.sleep(0.2)
                # The banner waits a few seconds before it speaks: give it the time to.
                time.sleep(4)
                self.assertFalse(banner_shown(s))
            opened = [str(line.get("query")) for line in agent.recorded() if line.get("op") == "ovra.ws.open"]
            self.assertNotIn("session_id=unified%3A", [query.split("&")[-1] for query in opened])
            sent = relayed(agent, "send_message")
            self.assertEqual([payload["prompt"] for payload in sent], ["Where for breakfast?"])
            self.assertEqual(sent[0]["agent_id"], "agent-ovra")
        finally:
            agent.stop()

    def test_a_voice_conversation_listens_and_ending_it_lets_the_microphone_go(self):
        with signed_in_app(APP) as (server, agent, s):
            self.open_shell(s)
            s.execute(WATCH_MICROPHONE)
            self.open_agent(s)
            s.wait_for("return [...document.querySelectorAll('.shell-conversation__actions button')]"
                       ".some((b) => b.textContent === 'Start voice conversation')", timeout=20)
            s.execute("[...document.querySelectorAll('.shell-conversation__actions button')]"
                      ".find((b) => b.textContent === 'Start voice conversation').click();")
            s.wait_for("const bar = document.querySelector('.voicebar .voicebar__state');"
                       "return bar !== null && bar.textContent === 'Listening'", timeout=20)
            self.assertEqual(s.execute("return window.__streams.flatMap((s) => s.getAudioTracks())"
                                       ".filter((t) => t.readyState === 'live').length"), 1)
            self.assertIsNone(s.execute("return document.querySelector('.shell-target .shell-composer__input')"))
            s.execute("[...document.querySelectorAll('.shell-conversation__actions button')]"
                      ".find((b) => b.textContent === 'End voice conversation').click();")
            s.wait_for("return document.querySelector('.voicebar') === null")
            s.wait_for("return window.__streams.flatMap((s) => s.getAudioTracks()).every((t) => t.readyState === 'ended')")
            self.assertIsNotNone(s.execute("return document.querySelector('.shell-target .shell-composer__input')"))

    def test_reply_to_a_message_that_waits_for_the_person(self):
        with signed_in_app(APP) as (server, agent, s):
            server.turn([{"type": "content_start"}, {"type": "content_delta", "content": "Booked."}, {"type": "complete", "metadata": {}}])
            self.open_shell(s)
            self.open_agent(s)
            s.wait_for("return [...document.querySelectorAll('.shell-feed button')].some((b) => b.textContent === 'Reply')")
            waiting = s.execute("const b = [...document.querySelectorAll('.shell-feed button')].find((b) => b.textContent === 'Reply');"
                                "const row = b.closest('[data-message-id]'); b.click(); return row && Number(row.dataset.messageId);")
            s.wait_for("return document.querySelector('.shell-reply-strip') !== null")
            set_text(s, ".shell-composer__input", "Yes, send it.")
            s.wait_for("return document.querySelector('.shell-composer__input').value === 'Yes, send it.'")
            s.execute("document.querySelector('.shell-composer__send').click();")
            s.wait_for("return document.querySelector('.shell-reply-strip') === null")
            s.wait_for("return document.querySelector('.shell-feed').textContent.includes('Booked.')", timeout=20)
            sent = relayed(agent, "send_message")
            self.assertEqual(len(sent), 1, sent)
            self.assertEqual(sent[0]["prompt"], "Yes, send it.")
            self.assertEqual(sent[0]["reply_to_message_id"], waiting)


if __name__ == "__main__":
    unittest.main()
