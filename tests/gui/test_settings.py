"""The settings dialog in the real window: the shipped page, signed in against the
stand-in server through the stand-in agent, opens it from the shell's rail."""
import json
import os
import time
import unittest

from ovra_server import signed_in_app
from test_page_dialogs import keys, new_window, visible_windows, wait_closed

APP = os.environ["OVRA_APP"]


OPEN_SETTINGS = "document.querySelector('.shell-rail__entry[data-section=settings]').click();"


def open_settings(s):
    s.wait_for("return document.querySelector('.shell-rail__entry[data-section=settings]') !== null", timeout=30)
    s.execute(OPEN_SETTINGS)
    s.wait_for("return document.querySelector('.settings-modal__tab.is-active') !== null")


def choose_tab(s, label):
    s.execute("[...document.querySelectorAll('.settings-modal__tab')].find((b) => b.textContent === arguments[0]).click();",
              label)
    s.wait_for("return document.querySelector('.settings-modal__tab.is-active').textContent === %s" % json.dumps(label))


class Settings(unittest.TestCase):
    def test_the_rail_opens_settings_on_this_computer(self):
        with signed_in_app(APP) as (server, _agent, s):
            # Someone who is no administrator (the demo person starts as one).
            server.role("member")
            s.command("POST", "/refresh", {})
            s.wait_for("return document.querySelector('.shell-rail__entry[data-section=settings]') !== null",
                       timeout=30)
            s.execute("document.querySelector('.shell-rail__entry[data-section=settings]').click();")
            s.wait_for("return document.querySelector('.settings-modal__tab.is-active') !== null")
            tabs = s.execute("return [...document.querySelectorAll('.settings-modal__tab')].map((b) => b.textContent)")
            # The desktop's own tab comes first, and a first opening lands on it.
            self.assertEqual(tabs[0], "This computer")
            self.assertEqual(s.execute("return document.querySelector('.settings-modal__tab.is-active').textContent"),
                             "This computer")
            # No administrative tab for someone the shell does not know to be an administrator.
            self.assertNotIn("People", tabs)


    def test_a_language_is_saved_and_a_credential_is_deleted_only_after_the_window_asks(self):
        with signed_in_app(APP) as (server, _agent, s):
            open_settings(s)
            choose_tab(s, "Language · Idioma")
            s.click("//label[normalize-space()='Español']/input")
            s.wait_for("return document.querySelector('.settings-modal__tab.is-active').textContent === 'Idioma · Language'")
            # Read back from the account after the page loads again, and the last tab opens again.
            s.command("POST", "/refresh", {})
            open_settings(s)
            self.assertEqual(s.execute("return document.querySelector('.settings-modal__tab.is-active').textContent"),
                             "Idioma · Language")
            # The tab shows once the dialog's data has loaded.
            s.wait_for("return [...document.querySelectorAll('.settings-section label')]"
                       ".find((l) => l.textContent === 'Español')?.querySelector('input').checked === true")

            choose_tab(s, "Credenciales")
            delete = ("setTimeout(() => [...document.querySelectorAll('.settings-credential')]"
                      ".find((row) => row.querySelector('strong').textContent === 'github')"
                      ".querySelector('button:last-of-type').click(), 0);")
            title = s.execute("return document.title")
            known = visible_windows(title)
            # Asked from a timer, so the automation's own call returns while the page waits.
            s.execute(delete)
            dialog = new_window(title, known)
            keys(dialog, "Escape")
            wait_closed(dialog, title)
            time.sleep(0.5)
            self.assertNotIn("deleteCredential", [r["operation"] for r in server.received()["requests"]])
            s.execute(delete)
            dialog = new_window(title, known)
            keys(dialog, "Tab", "space")
            wait_closed(dialog, title)
            s.wait_for("return ![...document.querySelectorAll('.settings-credential strong')]"
                       ".some((name) => name.textContent === 'github')")
            self.assertEqual([r["path"] for r in server.received()["requests"] if r["operation"] == "deleteCredential"],
                             ["/api/credentials/github"])


if __name__ == "__main__":
    unittest.main()
