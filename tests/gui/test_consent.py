"""The consent commands in the real window against the stand-in agent, their native
questions answered through the X server: folder lending, local tool servers, the
canvas's network, settings, sign-in and the agent service."""
import os
import tempfile
import time
import unittest

import dialogs
from stub import StubAgent
from test_questions import result, start_invoke
from webdriver import app_session, remove_home, wait_for_agent_link

APP = os.environ["OVRA_APP"]
CHANGED_NOT_LENT = "The conversation changed while the folder dialog was open. Nothing was lent."


def call(session, command, args, timeout=20):
    start_invoke(session, command, args)
    return result(session, timeout=timeout)


class Consent(unittest.TestCase):
    def setUp(self):
        self.agent = StubAgent()
        self.marker = None
        if self._testMethodName.startswith("test_sign_in"):
            # First run is pending: the marker is the configuration's second name.
            config = os.path.join(self.agent.state_dir, "config.json")
            with open(config, "w") as f:
                f.write('{"ovra_api": "https://ovra.invalid"}')
            self.marker = os.path.join(self.agent.state_dir, ".manual-setup")
            os.link(config, self.marker)
        # The folder chooser starts in the app's working folder (a real one, so Select is
        # offered at once) instead of the recent files.
        home = tempfile.mkdtemp(prefix="ovra-gui-")
        self.addCleanup(remove_home, home)
        settings = os.path.join(home, "config", "glib-2.0", "settings")
        os.makedirs(settings)
        with open(os.path.join(settings, "keyfile"), "w") as f:
            f.write("[org/gtk/settings/file-chooser]\nstartup-mode='cwd'\n")
        self.context = app_session(APP, env={**self.agent.environment(), "GSETTINGS_BACKEND": "keyfile"}, home=home)
        self.session = self.context.__enter__()
        wait_for_agent_link(self.session)
        # The tray asks for the agent's status once the link is up; what the tests count
        # comes after that.
        self.agent.wait(op="status")
        self.before = len(self.agent.recorded())

    def tearDown(self):
        self.context.__exit__(None, None, None)
        self.agent.stop()

    def sent(self, op):
        return [line for line in self.agent.recorded()[self.before:] if line.get("op") == op]

    def until(self, command, check, timeout=10):
        """Calls a getter command until `check` accepts its answer."""
        deadline = time.monotonic() + timeout
        while True:
            # Its own promise, so a command started earlier keeps its answer slot.
            value = self.session.execute_async(
                "window.__OVRA_IPC__.invoke(arguments[0], {}).then(done, () => done(null));", command)
            if check(value):
                return value
            self.assertLess(time.monotonic(), deadline, f"{command} never changed: {value}")
            time.sleep(0.1)

    def show_session(self, session):
        self.agent.send({"event": "session.connected", **session})
        self.until("edge_session", lambda shown: shown and shown.get("session_id") == session["session_id"])

    def put_on_canvas(self, artifact):
        self.agent.send({"event": "surface", "artifact": artifact})
        self.until("edge_artifact", lambda shown: shown and shown.get("version") == artifact["version"])

    def test_switching_the_shown_conversation_while_the_chooser_is_open_lends_nothing(self):
        self.show_session({"session_id": "s1", "explicit": True, "folder": "/work"})
        start_invoke(self.session, "folder_pick", {"sessionId": "s1"})
        title = "Choose a folder for this conversation"
        dialogs.find(title)
        self.show_session({"session_id": "s2", "explicit": True, "folder": "/elsewhere"})
        dialogs.click(title, "Select")
        self.assertEqual(result(self.session), ["ok", {"error": CHANGED_NOT_LENT, "ok": False}])
        self.assertEqual(self.sent("folder.lend"), [])

        # Unchanged, the same chooser lends the folder it shows.
        start_invoke(self.session, "folder_pick", {"sessionId": "s2"})
        dialogs.find(title)
        dialogs.click(title, "Select")
        self.assertEqual(result(self.session)[1].get("ok"), True)
        [lent] = self.sent("folder.lend")
        self.assertEqual((lent["session_id"], os.path.isdir(lent["path"])), ("s2", True))

    def test_declining_the_add_question_sends_no_mcp_add(self):
        start_invoke(self.session, "mcp_change", {"op": "mcp.add", "params": {"found_id": "found-1"}})
        dialogs.decline("Add a local tool?")
        self.assertEqual(result(self.session), ["ok", {"cancelled": True, "ok": True}])
        self.assertEqual(len(self.sent("mcp.found")), 1)
        self.assertEqual(self.sent("mcp.add"), [])

    def test_a_new_page_version_during_the_network_question_allows_nothing(self):
        page = {"kind": "html", "id": "p1", "version": 1, "title": "Weather",
                "content": {"key": "k1", "entry": "index.html",
                            "network": {"requested": {"level": "open"}}}}
        self.put_on_canvas(page)
        start_invoke(self.session, "canvas_network", {"artifactId": "p1"})
        title = "Let this page reach the network?"
        dialogs.find(title)
        self.put_on_canvas({**page, "version": 2})
        dialogs.allow(title)
        self.assertEqual(result(self.session), ["ok", {
            "error": "The canvas changed while the question was open. Nothing was allowed.", "ok": False}])
        self.assertEqual(self.sent("canvas.network.grant"), [])

    def test_a_save_that_widens_nothing_checks_and_saves_without_a_question(self):
        outcome, reply = call(self.session, "config_save", {"changes": {"language": "es"}})
        self.assertEqual((outcome, reply.get("ok"), reply.get("saved")), ("ok", True, ["language"]))
        saves = self.sent("config.set")
        self.assertEqual([s.get("check") for s in saves], [True, None])
        self.assertEqual(saves[1]["confirmed"], [])
        self.assertTrue(dialogs.absent("Save these settings?", wait=0.5))

    def test_sign_in_declined_or_refused_keeps_first_run_reachable(self):
        start_invoke(self.session, "sign_in", {"params": {"email": "me@example.com", "password": "wrong secret"}})
        dialogs.decline("Sign in this computer?")
        self.assertEqual(result(self.session), ["ok", {"cancelled": True, "ok": True}])
        self.assertEqual(self.sent("sign_in"), [])
        self.assertTrue(os.path.exists(self.marker))

        start_invoke(self.session, "sign_in", {"params": {"email": "me@example.com", "password": "wrong secret"}})
        dialogs.allow("Sign in this computer?")
        outcome, reply = result(self.session)
        self.assertEqual((reply["ok"], reply["setupRetired"]), (False, False))
        self.assertTrue(os.path.exists(self.marker), "a wrong password leaves first run to finish")
        self.assertNotIn("wrong secret", self.session.log())

    def test_a_restart_while_the_agent_is_busy_waits_and_leaves_the_service_alone(self):
        busy = [{"kind": "turn", "conversation": "c1"}]
        self.agent.reply("status", {"ok": True, "busy": busy})
        self.assertEqual(call(self.session, "agent_service", {"action": "restart"}),
                         ["ok", {"busy": busy, "error": "The agent is busy; the restart waits.", "ok": False}])
        self.assertEqual(len(self.sent("status")), 1)
        # Interrupting goes straight to the service, which has nothing of its own to restart here.
        outcome, reply = call(self.session, "agent_service", {"action": "restart", "interrupt": True})
        self.assertEqual(reply.get("ok"), False)
        self.assertNotIn("busy", reply)
        self.assertEqual(len(self.sent("status")), 1)

    def test_terminal_focus_checks_the_pid_with_the_agent_and_never_truncates_it(self):
        self.agent.reply("status", {"ok": True, "terminals": [{"pid": 7}]})
        self.assertEqual(call(self.session, "terminal_focus", {"pid": 8}),
                         ["ok", {"error": "That terminal isn't open any more.", "ok": False}])
        outcome, message = call(self.session, "terminal_focus", {"pid": 4294967296 + 7})
        self.assertEqual(outcome, "err")
        self.assertIn("unsigned 32-bit", message)
        self.assertEqual(len(self.sent("status")), 1, "a refused argument never reaches the agent")


if __name__ == "__main__":
    unittest.main()
