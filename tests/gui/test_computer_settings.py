"""This computer's settings page in the real window against the stand-in agent: what the
agent reports is listed, local tools and widening settings ask first through the native
question, and a restart-needing change waits for an idle agent."""
import os
import time
import unittest

import dialogs
from stub import StubAgent
from webdriver import app_session, in_window_view

APP = os.environ["OVRA_APP"]
HOME = "/home/ana"

SCHEMA = [
    {"key": "network_access", "kind": "check", "label": "Reach the network", "group": "everyday", "page": "Computer"},
    {"key": "voice_mode", "kind": "combo", "group": "everyday", "page": "Voice", "choices": ["ptt", "always"]},
]


def build_view():
    return in_window_view("computer")


def status(busy=(), pending=()):
    return {
        "ok": True,
        "home": HOME,
        "busy": list(busy),
        "restart_pending": list(pending),
        "folders": [{"path": HOME + "/src/atlas", "holders": ["session:s1"],
                     "held_by": [{"holder": "session:s1", "home": False}]}],
        "terminals": [{"pid": 4242, "cwd": HOME + "/src/atlas", "agent": "Builder", "session_title": "Release notes",
                       "tokens_in": 12345, "tokens_out": 999, "streaming": True}],
        "voice": {"enabled": False},
    }


class ComputerSettings(unittest.TestCase):
    view = None

    @classmethod
    def setUpClass(cls):
        cls.view = build_view()

    def setUp(self):
        self.agent = StubAgent()
        self.agent.reply("status", status())
        self.agent.reply("config.get", {"ok": True, "schema": SCHEMA,
                                        "values": {"network_access": False, "voice_mode": "ptt"}})
        self.agent.reply("mcp.servers", {"ok": True, "lends": {"s1": ["files"]},
                                         "servers": [{"name": "files", "title": "Files", "state": "ready",
                                                      "tool_count": 2}]})
        self.context = app_session(APP, env=self.agent.environment())
        self.session = self.context.__enter__()
        in_dialog = self._testMethodName.startswith("test_the_settings_dialog")
        self.session.execute("window.__OVRA_TEST_IN_DIALOG__ = arguments[0];", in_dialog)
        self.session.execute(self.view)
        # The settings dialog draws at the end of the page, outside the harness's element.
        self.session.wait_for("return document.querySelector('#computer[data-connected=true][data-status=true]') !== null"
                              " && document.querySelector('.app-settings-page') !== null",
                              timeout=30)
        self.before = len(self.agent.recorded())

    def tearDown(self):
        self.context.__exit__(None, None, None)
        self.agent.stop()

    def sent(self, op):
        return [line for line in self.agent.recorded()[self.before:] if line.get("op") == op]

    def text(self, selector):
        return self.session.execute("const e = document.querySelector(arguments[0]); return e && e.textContent;",
                                    selector)

    def click(self, selector):
        self.session.execute("document.querySelector(arguments[0]).click();", selector)

    def test_lists_the_folders_tools_and_terminals_the_agent_reports(self):
        self.session.wait_for("return document.querySelector('[aria-label=\"Add Notes\"]') !== null")
        self.assertEqual(self.text(".app-settings-folders .app-folder-name"), "📁 atlas")
        self.assertEqual(self.text(".app-settings-folders .app-folder-parent"), "~/src")
        self.assertEqual(self.session.execute(
            "return document.querySelector('.app-settings-folders button').getAttribute('aria-label');"),
            "Stop lending ~/src/atlas (added)")
        tools = self.text(".app-settings-tools")
        for shown in ("Files", "Works · 2 tools", "Lent to 1 conversation", "Calendar", "Notes", "from Editor"):
            self.assertIn(shown, tools)
        terminal = self.text(".app-terminal")
        for shown in ("●", "~/src/atlas", "Builder", "Release notes · ↑12k ↓999", "Go to it"):
            self.assertIn(shown, terminal)

    def test_declining_the_add_question_puts_no_mcp_add_on_the_socket(self):
        self.session.wait_for("return document.querySelector('[aria-label=\"Add Notes\"]') !== null")
        self.click("[aria-label=\"Add Notes\"]")
        dialogs.decline("Add a local tool?")
        self.session.wait_for("return !document.querySelector('[aria-label=\"Add Notes\"]').disabled")
        self.assertEqual(self.sent("mcp.add"), [])
        self.assertIsNone(self.text(".app-settings-tools [role=alert]"))

    def test_a_widening_setting_asks_before_it_is_saved(self):
        self.click("#setting-network_access")
        self.click(".app-settings-actions button")
        dialogs.decline("Save these settings?")
        self.session.wait_for("return !document.querySelector('.app-settings-actions button').disabled")
        self.assertEqual([line.get("check") for line in self.sent("config.set")], [True])
        self.assertTrue(self.session.execute("return document.querySelector('#setting-network_access').checked;"))

        self.click(".app-settings-actions button")
        dialogs.allow("Save these settings?")
        self.session.wait_for("return document.querySelector('.app-settings-actions [role=status]') !== null")
        saves = [line for line in self.sent("config.set") if not line.get("check")]
        self.assertEqual([(s["changes"], s["confirmed"]) for s in saves], [({"network_access": True},
                                                                             ["network_access"])])

    def test_a_restart_needing_change_waits_while_the_agent_is_busy_and_applies_when_idle(self):
        self.agent.reply("status", status(busy=["turn"], pending=["voice_mode"]))
        self.agent.reply("config.set", {"ok": True, "widening": []}, times=1)
        self.agent.reply("config.set", {"ok": True, "saved": ["voice_mode"], "restart": ["voice_mode"]})
        self.session.execute("""
            const select = document.querySelector('#setting-voice_mode');
            Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(select, 'always');
            select.dispatchEvent(new Event('change', {bubbles: true}));
        """)
        self.session.wait_for("return !document.querySelector('.app-settings-actions button').disabled")
        self.click(".app-settings-actions button")
        self.session.wait_for("return document.querySelector('#computer').dataset.restart === 'waiting'")
        self.assertEqual(self.text(".app-restart-waiting [role=status]"),
                         "Applies once nothing is running (now: a reply in progress).")
        # The coordinator polls every three seconds; a busy agent is left alone meanwhile.
        time.sleep(4)
        self.assertEqual(self.session.execute("return document.querySelector('#computer').dataset.restart;"),
                         "waiting")
        restarts_so_far = len(self.sent("status"))

        self.agent.reply("status", status(busy=[], pending=["voice_mode"]))
        self.session.wait_for("return document.querySelector('#computer').dataset.restart !== 'waiting'",
                              timeout=10)
        # The restart went to the native side, which checked the agent once more and then
        # asked the service; this window has no service of its own, so it reports that.
        self.session.wait_for("return document.querySelector('#computer').dataset.restart === 'failed'", timeout=10)
        self.assertGreater(len(self.sent("status")), restarts_so_far)

    def test_the_settings_dialog_opens_on_this_computer_and_remembers_the_tab_chosen(self):
        tabs = "return [...document.querySelectorAll('.settings-modal__nav button')].map(b => b.textContent);"
        active = "return document.querySelector('.settings-modal__nav [aria-current=page]').textContent;"
        self.assertEqual(self.session.execute(tabs)[:3], ["This computer", "Language · Idioma", "Teams"])
        self.assertNotIn("People", self.session.execute(tabs))
        self.assertEqual(self.session.execute(active), "This computer")
        self.assertIn("~/src", self.text(".settings-modal__content .app-settings-folders"))

        self.session.execute("[...document.querySelectorAll('.settings-modal__nav button')]"
                             ".find(b => b.textContent === 'Language · Idioma').click();")
        self.session.wait_for("return document.querySelectorAll('.settings-modal__content [type=radio]').length === 2")
        self.click("#reopen")
        self.session.wait_for("return document.querySelector('.settings-modal__nav [aria-current=page]')"
                              ".textContent === 'Language · Idioma'")
        self.assertEqual(self.session.execute("return sessionStorage.getItem('ovra_settings_tab');"), "language")


if __name__ == "__main__":
    unittest.main()
