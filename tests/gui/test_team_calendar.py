"""A teammate's calendar request in the real window: the shipped page, signed in against
the stand-in server through the stand-in agent. The request opens from the inbox, and the
sign-in goes through the flow's link to the person's browser (a recording `xdg-open`
first on PATH), since the window never opens a popup."""
import json
import os
import unittest

from ovra_server import signed_in_app
from recording_browser import RecordingBrowserTest
from test_tool_servers import click_text

APP = os.environ["OVRA_APP"]


def set_radio(s, group, label):
    """Checks the radio of the named group the way a click does."""
    s.execute(
        "const group = [...document.querySelectorAll('fieldset')].find((f) => f.querySelector('legend')?.textContent.trim() === arguments[0]);"
        "[...group.querySelectorAll('label')].find((l) => l.textContent.includes(arguments[1])).click();",
        group, label)


class TeamCalendarRequest(RecordingBrowserTest):
    def test_a_teammates_request_opens_from_the_inbox_and_is_answered_through_the_browser(self):
        with signed_in_app(APP, path_first=self.browser_dir) as (server, _agent, s):
            row = '.shell-row[data-kind="notice"][data-row="notice-tcreq-atlas"]'
            s.wait_for("return document.querySelector(%s) !== null" % json.dumps(row), timeout=30)
            s.execute("document.querySelector(arguments[0]).click();", row)
            s.wait_for("return document.querySelector('.team-calendar-request h3')?.textContent === 'Connect your calendar to Atlas?'", timeout=20)
            self.assertTrue(s.execute("return document.body.textContent.includes('Marta Gil, who manages Atlas for Crew, asks for your calendar:')"))

            s.execute("document.querySelector('button[aria-label=\"Connect Google Calendar\"]').click();")
            self.follow_the_sign_in_link(s)

            # The stand-in's check turns active: the person chooses what Atlas gets.
            s.wait_for("return document.body.textContent.includes('Which calendars may Atlas use?')", timeout=30)
            set_radio(s, "Family", "Busy times only")
            click_text(s, ".team-calendar-share button", "Share 1 calendar with Atlas")
            s.wait_for("return document.body.textContent.includes('Atlas can use 1 of your calendars.')", timeout=20)
            shares = [r["body"] for r in server.received()["requests"] if r["operation"] == "teamCalendar.setShare"]
            self.assertEqual(len(shares), 1)
            self.assertEqual(shares[0]["shares"].get("cal-3-family"), "busy")


if __name__ == "__main__":
    unittest.main()
