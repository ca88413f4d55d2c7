"""The Work section's live view and a team thread in the real window, on the shipped page,
through the stand-in agent in demo mode and the stand-in server behind it: the demo's
working agents show as ships, and a team thread opens from the rail's team sections and
takes a post once the agent's question about changing the team is answered."""
import os
import unittest

import dialogs
from stub import StubAgent
from webdriver import app_session

APP = os.environ["OVRA_APP"]
DEMO_API_KEY = "ovra-demo-key"


def set_text(session, selector, text):
    session.execute("""
        const box = document.querySelector(arguments[0]);
        Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, arguments[1]);
        box.dispatchEvent(new Event('input', {bubbles: true}));
    """, selector, text)


def click(session, selector):
    session.wait_for(f"return document.querySelector({selector!r}) !== null", timeout=20)
    session.execute(f"document.querySelector({selector!r}).click();")


class Live(unittest.TestCase):
    def test_the_work_section_shows_the_live_view_and_a_team_thread_opens_from_the_rail(self):
        agent = StubAgent(demo=True, configured=True)
        try:
            with app_session(APP, env=agent.environment()) as s:
                s.wait_for("return document.querySelector("
                           "'.app-web-shell .shell-frame[data-lists-loaded=true]') !== null", timeout=30)
                # The shell opens its own socket only with a stored key.
                s.execute("localStorage.setItem('ovra_api_key', arguments[0]); window.__ovraOldPage = true;"
                          "location.reload();", DEMO_API_KEY)
                s.wait_for("return window.__ovraOldPage === undefined && document.querySelector("
                           "'.app-web-shell .shell-frame[data-lists-loaded=true]') !== null", timeout=30)
                click(s, ".shell-rail__entry[data-section=work]")
                s.wait_for("return document.querySelector('.live-ship[data-session=session-build]') !== null"
                           " && document.querySelector('.live-ship[data-session=work-survey]') !== null", timeout=20)
                self.assertIn("agents working now", s.execute("return document.querySelector('.live-header__line').textContent"))
                # The rail rings the agents the live picture shows at work.
                s.wait_for("return document.querySelector("
                           "'.shell-rail__agent[data-agent=agent-forge] .shell-rail__avatar.is-working') !== null")

                click(s, ".shell-rail__entry[data-team-channels=team-crew]")
                click(s, ".shell-row[data-row='team-channel:team-channel-deck']")
                click(s, ".shell-row[data-row=team-thread-rota]")
                s.wait_for("return document.querySelector("
                           "'.team-view[data-team-thread=team-thread-rota] .team-row') !== null", timeout=20)
                s.wait_for("return document.querySelector('.team-view').textContent.includes('Who covers the Saturday shift?')")
                set_text(s, ".shell-composer__input", "@Harbor the rota, please")
                s.wait_for("return document.querySelector('.shell-composer__input').value === '@Harbor the rota, please'")
                s.execute("document.querySelector('.shell-composer__send').click();")
                # The agent asks before anything changes a team, a post included.
                dialogs.allow("Change the team \u201cteam-crew\u201d?")
                s.wait_for("const n = document.querySelector('.team-note--woke');"
                           "return n !== null && n.textContent === \"Asked Harbor — they'll answer here shortly.\"", timeout=20)
                s.wait_for("return document.querySelector('.team-view').textContent.includes('Harbor here: on it.')",
                           timeout=20)
        finally:
            agent.stop()


if __name__ == "__main__":
    unittest.main()
