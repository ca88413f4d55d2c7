"""Outside sign-ins in the real window: the shipped page, signed in against the stand-in
server through the stand-in agent, with a recording `xdg-open` first on PATH standing in
for the person's browser. The window never opens a popup, so the sign-in goes through the
flow's link, which the window hands to the browser."""
import os
import time
import unittest

from ovra_server import signed_in_app
from recording_browser import RecordingBrowserTest
from test_settings import choose_tab, open_settings
from test_layout import BYPASSING
from test_tool_servers import click_text

APP = os.environ["OVRA_APP"]


class ConnectedApps(RecordingBrowserTest):
    def test_a_drive_sign_in_hands_the_browser_its_https_address_and_makes_the_system(self):
        with signed_in_app(APP, path_first=self.browser_dir) as (server, _agent, s):
            open_settings(s)
            choose_tab(s, "Connected apps")
            s.wait_for("return document.querySelector('button[aria-label=\"Connect Google Drive\"]') !== null", timeout=20)
            s.execute("document.querySelector('button[aria-label=\"Connect Google Drive\"]').click();")
            self.follow_the_sign_in_link(s)

            # The stand-in's check turns active and the new system goes on to its setup.
            s.wait_for("return document.querySelector('[aria-label=\"Setup steps\"]') !== null", timeout=30)
            made = [r for r in server.received()["requests"] if r["operation"] == "createFilesFromConnection"]
            self.assertEqual(len(made), 1)
            self.assertFalse(s.execute("return document.body.textContent.includes('The sign-in window was closed')"))

    def test_a_gmail_sign_in_hands_the_browser_its_https_address_and_lists_the_new_mailbox(self):
        with signed_in_app(APP, path_first=self.browser_dir) as (server, _agent, s):
            open_settings(s)
            choose_tab(s, "Email")
            s.wait_for("return document.querySelectorAll('.mail-settings article').length === 2", timeout=20)
            # Every control on the tab is the kit's.
            self.assertEqual(s.execute(BYPASSING), [])
            s.execute("document.querySelector('button[aria-label=\"Connect Google email\"]').click();")
            self.follow_the_sign_in_link(s)

            # The stand-in's check turns active: the mailbox is made once, and the rest is optional.
            s.wait_for("return document.body.textContent.includes('Email connected')", timeout=30)
            click_text(s, ".connect-flow button", "Skip calendar for now")
            click_text(s, ".connect-flow button", "Skip files for now")
            s.wait_for("return document.querySelectorAll('.mail-settings article').length === 3", timeout=20)
            made = [r for r in server.received()["requests"] if r["operation"] == "createMailFromConnection"]
            self.assertEqual(len(made), 1)
            self.assertFalse(s.execute("return document.body.textContent.includes('The sign-in window was closed')"))

    def test_the_calendar_tab_shows_its_accounts_and_saves_an_agents_permission(self):
        with signed_in_app(APP) as (server, _agent, s):
            open_settings(s)
            choose_tab(s, "Calendar")
            # The CalDAV account named by its address shows by its host.
            s.wait_for("return document.querySelector('article[aria-label=\"cloud.example.net\"]') !== null", timeout=20)
            card = "article[aria-label=\"Google Calendar\"] "
            box = card + "input[aria-label=\"Scout can add events\"]"
            # Scout may already see this calendar; the box to tick stays off until that is read.
            s.wait_for("return document.querySelector('%s')?.checked === true" % (card + "input[aria-label=\"Scout can see this calendar\"]"), timeout=20)
            s.execute("document.querySelector('%s').click();" % box)
            s.wait_for("return document.querySelector('%s').checked === true" % box)
            deadline = time.monotonic() + 10
            while True:
                saved = [r for r in server.received()["requests"] if r["operation"] == "setCalendarGrants"]
                if saved or time.monotonic() > deadline:
                    break
                time.sleep(0.1)
            self.assertEqual(saved[0]["body"]["agent-scout"], ["read", "create"])
            self.assertEqual(s.execute(BYPASSING), [])

    def test_an_imap_mailbox_is_removed_only_after_its_question(self):
        with signed_in_app(APP) as (server, _agent, s):
            open_settings(s)
            choose_tab(s, "Email")
            card = "article[aria-label=\"ana@studio.example.net\"]"
            s.wait_for("return document.querySelector('%s') !== null" % card, timeout=20)
            click_text(s, card + " button", "Remove…")
            s.wait_for("return document.querySelector('%s [role=alertdialog]') !== null" % card, timeout=20)
            question = s.execute("return document.querySelector('%s [role=alertdialog]').textContent" % card)
            self.assertIn("Remove ana@studio.example.net?", question)
            self.assertIn("Your agents lose its email now.", question)
            # Nothing goes before the person confirms, and Cancel has the focus.
            self.assertEqual(s.execute("return document.activeElement.textContent"), "Cancel")
            self.assertEqual([r for r in server.received()["requests"] if r["method"] == "DELETE"], [])
            click_text(s, card + " [role=alertdialog] button", "Remove")
            s.wait_for("return document.querySelector('%s') === null" % card, timeout=20)
            removed = [r["path"] for r in server.received()["requests"] if r["method"] == "DELETE"]
            self.assertEqual(removed, ["/api/mail/accounts/mail-imap"])

    def test_a_mailbox_that_lost_its_sign_in_is_reconnected_on_the_same_connection(self):
        with signed_in_app(APP, path_first=self.browser_dir) as (server, _agent, s):
            server.call("POST", "/connection", {"id": "conn-gmail", "status": "needs_reconnect"})
            open_settings(s)
            choose_tab(s, "Email")
            card = "article[aria-label=\"ana@example.org\"]"
            s.wait_for("return document.querySelector('%s [role=alert]')?.textContent.includes('Ovra lost access to this account.') === true" % card, timeout=20)
            click_text(s, card + " button", "Reconnect")
            s.wait_for("return [...document.querySelectorAll('h3')].some((h) => h.textContent === 'Reconnect ana@example.org')", timeout=20)
            self.follow_the_sign_in_link(s)
            s.wait_for("return document.querySelector('%s') !== null && document.querySelector('%s [role=alert]') === null" % (card, card), timeout=30)
            started = [r for r in server.received()["requests"] if r["operation"] == "startConnection"]
            self.assertEqual(started[0]["body"]["replaces"], "conn-gmail")
            self.assertEqual([r for r in server.received()["requests"] if r["operation"] == "createMailFromConnection"], [])


if __name__ == "__main__":
    unittest.main()
