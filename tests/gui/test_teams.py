"""Teams in the real window: the shipped page, signed in against the stand-in server through
the stand-in agent, with a recording `xdg-open` first on PATH standing in for the person's
browser. An invitation made from the settings dialog's Teams tab is shared on WhatsApp, and
the browser gets WhatsApp's address with the message exactly encoded; a member's removal
reaches the server as a DELETE whose body names the new manager of their agent."""
import os
import unittest
from urllib.parse import quote

import dialogs
from ovra_server import signed_in_app
from recording_browser import RecordingBrowserTest
from test_settings import choose_tab, open_settings

APP = os.environ["OVRA_APP"]
NAME = "Rosa & Niño #1?"


class Teams(RecordingBrowserTest):
    def test_share_on_whatsapp_hands_the_browser_the_exact_encoded_address(self):
        with signed_in_app(APP, path_first=self.browser_dir) as (_server, _agent, s):
            open_settings(s)
            choose_tab(s, "Teams")
            s.click("//li[@data-team-card='team-crew']//button[text()='Invite']")
            s.click("//div[@role='dialog']//label[.//text()='WhatsApp']//input")
            s.type_into("//label[.//span[text()='Their WhatsApp number']]//input", "55 1234 5678")
            s.type_into("//label[.//span[starts-with(text(), 'Their name')]]//input", NAME)
            s.click("//button[text()='Create invite']")
            # The agent asks before anything changes a team.
            dialogs.allow("Change the team \u201cteam-crew\u201d?")
            s.wait_for("return document.querySelector('.share-invite-dialog .share-invite-dialog__link input')?.value.startsWith('http') === true",
                       timeout=20)
            link = s.execute("return document.querySelector('.share-invite-dialog .share-invite-dialog__link input').value")
            s.click("//div[contains(@class, 'share-invite-dialog')]//a[contains(., 'Share by WhatsApp')]")
            message = f"Hi {NAME},\nAna Rivera invited you to join Crew on Ovra.\nOpen this link to join: {link}"
            expected = "https://wa.me/525512345678?text=" + quote(message, safe="-_.!~*'()")
            self.assertIn("%0A", expected)
            self.assertEqual(self.opened(1), ["1|" + expected])
            # The window stays on the page: nothing navigated away or opened inside it.
            self.assertEqual(s.url(), "ovra://localhost/index.html")
            self.assertTrue(s.execute("return document.querySelector('.share-invite-dialog') !== null"))


    def test_removing_a_member_carries_the_new_managers_in_the_delete_through_the_agent(self):
        with signed_in_app(APP) as (server, _agent, s):
            open_settings(s)
            choose_tab(s, "Teams")
            s.click("//li[@data-team-card='team-crew']//button[text()='Open']")
            s.click("//li[@data-member='user-marta']//button[@aria-label='Remove Marta Gil']")
            s.wait_for("return document.querySelector('select[data-new-manager=team-agent-atlas]') !== null")
            s.execute("""
                const select = document.querySelector('select[data-new-manager=team-agent-atlas]');
                Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(select, 'user-ana');
                select.dispatchEvent(new Event('change', {bubbles: true}));
            """)
            s.click("//div[contains(@class, 'remove-member-dialog')]//button[text()='Remove Marta Gil']")
            dialogs.allow("Change the team \u201cteam-crew\u201d?")
            s.wait_for("return document.querySelector('.team-members__count')?.textContent === '1 member'", timeout=20)
            removed = [r for r in server.received()["requests"] if r["operation"] == "teams.remove"]
            self.assertEqual([(r["method"], r["body"]) for r in removed], [("DELETE", {"new_manager_for": {"team-agent-atlas": "user-ana"}})])


if __name__ == "__main__":
    unittest.main()
