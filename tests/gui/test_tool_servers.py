"""The server's tool systems in the real window: the shipped page, signed in against the
stand-in server through the stand-in agent, reached from the settings dialog's
"Connected apps" tab by the clicks a person makes."""
import json
import os
import unittest

from ovra_server import signed_in_app
from test_settings import choose_tab, open_settings

APP = os.environ["OVRA_APP"]


def click_text(s, selector, text):
    s.wait_for("return [...document.querySelectorAll(%s)].some((e) => e.textContent === %s)"
               % (json.dumps(selector), json.dumps(text)))
    s.execute("[...document.querySelectorAll(arguments[0])].find((e) => e.textContent === arguments[1]).click();",
              selector, text)


def switch_state(s):
    return s.execute("return document.querySelector('.tool-page__head input[role=switch]').checked")


def enabled_writes(server):
    return [r["body"] for r in server.received()["requests"] if r["operation"] == "setMcpServerEnabled"]


class ToolServers(unittest.TestCase):
    def test_a_systems_page_pauses_it_through_the_bridge_and_checks_a_lost_answer(self):
        with signed_in_app(APP) as (server, _agent, s):
            open_settings(s)
            choose_tab(s, "Connected apps")
            s.wait_for("return document.querySelector('button[aria-label=\"Manage Tracker\"]') !== null", timeout=20)
            s.execute("document.querySelector('button[aria-label=\"Manage Tracker\"]').click();")
            s.wait_for("return document.querySelector('.tool-page__meta')?.textContent.startsWith('connected')")
            self.assertTrue(switch_state(s))

            # Pausing goes to the server and the page shows what it answered.
            s.execute("document.querySelector('.tool-page__head input[role=switch]').click();")
            s.wait_for("return document.querySelector('.tool-page__meta')?.textContent.startsWith('paused · checked')")
            self.assertEqual(enabled_writes(server), [{"enabled": False}])
            self.assertFalse(switch_state(s))
            s.wait_for("return document.body.textContent.includes(\"Paused. Agents have none of Tracker's tools.\")")

            # Turning it back on, with the answer lost on the way: the page only offers a check.
            server.reply(operation="setMcpServerEnabled", lose=True, times=1)
            s.execute("document.querySelector('.tool-page__head input[role=switch]').click();")
            s.wait_for("return document.body.textContent.includes('We couldn’t confirm whether Tracker was turned back on.')",
                       timeout=20)
            self.assertTrue(s.execute("return document.querySelector('.tool-page input[role=switch]').disabled"))
            click_text(s, ".unconfirmed-change button", "Check status")
            s.wait_for("return document.body.textContent.includes('Showing the current settings reported by the server.')",
                       timeout=20)
            self.assertTrue(switch_state(s))
            # The check read the server again and sent nothing more.
            self.assertEqual(enabled_writes(server), [{"enabled": False}, {"enabled": True}])

    def test_a_new_system_is_connected_sorted_and_granted_and_its_activity_read(self):
        with signed_in_app(APP) as (server, _agent, s):
            open_settings(s)
            choose_tab(s, "Connected apps")
            s.wait_for("return document.querySelector('button[aria-label=\"Set up another app\"]') !== null", timeout=20)
            s.execute("document.querySelector('button[aria-label=\"Set up another app\"]').click();")
            s.wait_for("return document.querySelectorAll('.tool-setup input').length === 2")
            s.type_into("(//section[contains(@class, 'tool-setup')]//input)[1]", "Wiki")
            # Enter in the address field probes it.
            s.type_into("(//section[contains(@class, 'tool-setup')]//input)[2]", "https://wiki.example.com/mcp\ue007")
            s.wait_for("return document.body.textContent.includes('Checked: Wiki answered without asking for a sign-in.')",
                       timeout=20)
            click_text(s, ".tool-setup button", "Connect")
            s.wait_for("return document.querySelector('.tool-wizard__heading')?.textContent === \"Check what Wiki's tools do\"",
                       timeout=30)
            click_text(s, ".tool-sorting__footer button", "Accept the 3 unmarked tools")
            s.wait_for("return document.body.textContent.includes('Accept confirms') === false"
                       " && document.querySelector('button[aria-label=\"Confirm publish_page\"]')?.disabled === false")
            s.execute("document.querySelector('button[aria-label=\"Confirm publish_page\"]').click();")
            click_text(s, ".tool-sorting__footer button", "Next: who can use it")
            s.wait_for("return document.querySelector('.tool-access__agent select') !== null")
            # Forge may look at it; nobody else gets anything.
            s.execute("const select = [...document.querySelectorAll('.tool-access__agent')]"
                      ".find((row) => row.textContent.includes('Forge')).querySelector('select');"
                      "select.value = 'look-only'; select.dispatchEvent(new Event('change', {bubbles: true}));")
            s.wait_for("return document.body.textContent.includes('Reads Wiki any time. Never changes anything.')")
            s.wait_for("return [...document.querySelectorAll('.tool-access__footer button')]"
                       ".find((b) => b.textContent === 'Finish')?.disabled === false")
            click_text(s, ".tool-access__footer button", "Finish")
            s.wait_for("return document.querySelector('.tool-page__name')?.textContent === 'Wiki'")
            grants = [r for r in server.received()["requests"] if r["operation"] == "putMcpGrant"]
            self.assertEqual([(r["path"].rsplit("/", 1)[-1], r["body"]) for r in grants],
                             [("agent-forge", {"read": "always", "change": "never", "irreversible": "never"})])
            # The system's own activity tab, then every system's.
            click_text(s, ".tool-page [role=tab]", "Activity")
            s.wait_for("return document.body.textContent.includes('Showing Wiki only.')")
            click_text(s, ".tool-log__scope button", "All activity")
            s.wait_for("return document.querySelectorAll('.tool-log__table tbody tr').length === 25", timeout=20)


if __name__ == "__main__":
    unittest.main()
