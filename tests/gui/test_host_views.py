"""The desktop host's views in the real window through the stand-in agent: the canvas
pane showing the agent's page from the "ovra-canvas" scheme and its network bar asking
the person natively before the page reaches its loopback server through the proxy; a
native approval answered through the native question; the strip of a folder
conversation releasing its folder."""
import json
import os
import shutil
import time
import unittest

import dialogs
import test_canvas as pages
from ovra_server import OvraServer
from stub import StubAgent
from webdriver import app_session, in_window_view, wait_for_agent_link

APP = os.environ["OVRA_APP"]
NETWORK_TITLE = "Let this page reach the network?"
DEMO_API_KEY = "ovra-demo-key"
VIEW = None


def setUpModule():
    global VIEW
    VIEW = in_window_view("host")


def tearDownModule():
    shutil.rmtree(pages.CANVAS_DIR, ignore_errors=True)


class HostViews(unittest.TestCase):
    def setUp(self):
        self.server = pages.LoopbackServer()
        self.agent = StubAgent()
        self.context = app_session(APP, env=self.agent.environment())
        self.session = self.context.__enter__()
        wait_for_agent_link(self.session)

    def open_view(self):
        self.session.execute(VIEW)
        self.session.wait_for("return document.getElementById('host-harness') !== null")

    def tearDown(self):
        self.context.__exit__(None, None, None)
        self.agent.stop()
        self.server.close()

    def write(self, page_id, path, data):
        file = os.path.join(pages.CANVAS_DIR, page_id, path)
        os.makedirs(os.path.dirname(file), exist_ok=True)
        with open(file, "w") as f:
            f.write(data)
        self.addCleanup(shutil.rmtree, os.path.join(pages.CANVAS_DIR, page_id), True)

    def frame_loaded(self):
        """Enters the pane's page frame once its script ran; returns the frame element."""
        frame = self.session.wait_for("return document.querySelector('#canvas-pane iframe.app-canvas-frame')")
        self.session.command("POST", "/frame", {"id": frame})
        self.assertTrue(self.session.wait_for("return window.appLoaded === true"), "the page's script never ran")
        return frame

    def fetch(self, url):
        return self.session.execute_async(
            "fetch(arguments[0]).then(r => r.text().then(t => done([r.status, t])), e => done('failed'));", url)

    def bar(self):
        return self.session.execute("return document.querySelector('#canvas-pane .app-canvas-net').textContent")

    def test_a_surfaced_page_shows_in_the_pane_and_reaches_its_server_once_allowed(self):
        asked = pages.page("pane-page", grant=pages.hosts_grant(self.server.origin, granted=False))
        asked["title"] = "Loopback page"
        granted = json.loads(json.dumps(asked))
        granted["content"]["network"]["granted"] = True
        self.write("pane-page", "index.html", pages.INDEX)
        self.write("pane-page", "app.js", pages.APP_JS)
        self.open_view()

        self.agent.send({"event": "surface", "artifact": asked})
        self.frame_loaded()
        self.assertEqual(self.session.execute("return document.getElementById('text').textContent"), "canvas")
        self.session.command("POST", "/frame/parent", {})
        self.assertEqual([line["path"] for line in self.agent.recorded() if line.get("op") == "canvas.file"],
                         ["index.html", "app.js"])
        self.assertEqual(self.session.execute("return document.querySelector('#canvas-pane h2').textContent"),
                         "Loopback page")
        self.assertEqual(self.bar(), f"Wants to reach {self.server.origin}Allow…")

        # The agent answers the grant with the page granted, as the real one does.
        self.agent.reply("canvas.network.grant", {"ok": True}, events=[{"event": "surface", "artifact": granted}])
        self.session.execute("document.querySelector('#canvas-pane .app-canvas-net button').click()")
        dialogs.allow(NETWORK_TITLE)
        self.session.wait_for("return document.querySelector('#canvas-pane .app-canvas-net').textContent"
                              ".startsWith('Can reach')")
        [grant] = [line for line in self.agent.recorded() if line.get("op") == "canvas.network.grant"]
        self.assertEqual((grant["artifact_id"], grant["request"]), ("pane-page", asked["content"]["network"]["requested"]))

        # The frame was loaded afresh for the granted page, which armed the proxy for it.
        self.frame_loaded()
        self.assertEqual(self.fetch(self.server.origin + "/from-the-pane"), [200, "hello"])
        self.session.command("POST", "/frame/parent", {})
        self.assertEqual([path for path, _ in self.server.seen], ["/from-the-pane"])

        self.session.execute("document.querySelector('#canvas-pane .app-canvas-net button').click()")
        self.agent.wait(op="canvas.network.revoke")
        [revoke] = [line for line in self.agent.recorded() if line.get("op") == "canvas.network.revoke"]
        self.assertEqual(revoke["artifact_id"], "pane-page")

    def test_a_native_approval_is_answered_through_the_native_question(self):
        self.agent.reply("approval.respond", {"ok": True})
        self.open_view()
        self.agent.send({"event": "approval", "request": {"id": "r1", "summary": " read the mail ", "agent": "Ada"}})
        self.session.wait_for("const row = document.querySelector('[data-approval=r1] .summary');"
                              "return row && row.textContent === 'Ada: read the mail'")
        self.session.execute("document.querySelector('[data-approval=r1] .allow').click()")
        dialogs.allow("Allow this?")
        self.session.wait_for("return document.getElementById('host-harness').dataset.answers === '[{\"ok\":true}]'")
        self.assertIsNone(self.session.execute("return document.querySelector('[data-approval=r1]')"))
        [sent] = [line for line in self.agent.recorded() if line.get("op") == "approval.respond"]
        self.assertEqual((sent["request_id"], sent["allowed"], sent["remember"]), ("r1", True, False))

    def test_the_strip_shows_a_lent_folder_and_stops_lending_it(self):
        folder = "/tmp/ovra-lent-folder"
        self.agent.reply("status", {"ok": True, "folders": [
            {"path": folder, "holders": ["session:s-folder"], "held_by": [{"holder": "session:s-folder", "home": True}]}]})
        self.agent.reply("conversation.list", {"ok": True, "sessions": [{"id": "s-folder", "metadata": {"cwd": folder}}]})
        self.agent.reply("folder.release", {"ok": True, "released": True})
        self.open_view()
        self.session.wait_for("const b = document.querySelector('#strip .app-strip-summary');"
                              "return b && b.textContent === '💻 📁 ovra-lent-folder'")
        self.session.execute("document.querySelector('#strip .app-strip-summary').click()")
        self.session.wait_for("return document.querySelector('#strip button[aria-label=\"Stop lending ovra-lent-folder\"]')")
        self.session.execute("document.querySelector('#strip button[aria-label=\"Stop lending ovra-lent-folder\"]').click()")
        self.agent.wait(op="folder.release")
        [released] = [line for line in self.agent.recorded() if line.get("op") == "folder.release"]
        self.assertEqual((released["session_id"], released["path"]), ("s-folder", folder))
        self.assertIsNone(self.session.execute("return document.querySelector('#strip [role=alert]')"))


class ShellWithHost(unittest.TestCase):
    """The whole shell with the host object, over the stand-in agent's bridge."""

    def setUp(self):
        self.server = OvraServer()
        # Followed sessions open as themselves only without unified conversations.
        self.server.reply(operation="getUnifiedDmsAvailability", status=200, body={"enabled": False})
        self.agent = StubAgent(extra_args=["--upstream", self.server.url])
        self.context = app_session(APP, env=self.agent.environment())
        self.session = self.context.__enter__()
        self.session.execute("localStorage.setItem('ovra_api_key', arguments[0]);"
                             "window.__OVRA_TEST_HOST_VIEW__ = 'shell';", DEMO_API_KEY)
        self.session.execute(VIEW)
        self.session.wait_for("return document.querySelector('.shell-frame[data-lists-loaded=true]') !== null", timeout=30)

    def tearDown(self):
        self.context.__exit__(None, None, None)
        self.agent.stop()
        self.server.stop()

    def connected(self, session_id, agent_id):
        self.agent.send({"event": "session.connected", "session_id": session_id, "agent_id": agent_id, "explicit": True,
                         "agent_name": "Forge", "title": session_id})

    def shown(self):
        return self.session.execute("const t = document.querySelector('.shell-target[data-conversation]');"
                                    "return t && t.dataset.conversation")

    def wait_shown(self, session_id):
        self.session.wait_for(f"return document.querySelector('.shell-target[data-conversation={session_id}]') !== null")

    def opened_for_agent(self):
        return [line.get("session_id") for line in self.agent.recorded() if line.get("op") == "conversation.open"]

    def test_the_shell_follows_the_agent_without_chasing_its_own_echoes(self):
        # The agent moves by itself: the shell opens that conversation and asks nothing back.
        self.connected("session-build", "agent-forge")
        self.wait_shown("session-build")

        # The person opens another one: the agent is told, and the agent's moves within the
        # guard (still on its way there) do not take the shell anywhere.
        self.session.execute("document.querySelector('.shell-rail__entry[data-section=direct]').click();")
        self.session.wait_for("return document.querySelector('.shell-row[data-row=session-trip]') !== null")
        self.session.execute("document.querySelector('.shell-row[data-row=session-trip]').click();")
        self.wait_shown("session-trip")
        self.agent.wait(op="conversation.open")
        self.connected("session-log", "agent-ovra")
        time.sleep(0.5)
        self.assertEqual(self.shown(), "session-trip")

        # The agent's event for the wanted conversation ends the guard; its next move is followed.
        self.connected("session-trip", "agent-ovra")
        self.connected("session-release", "agent-scout")
        self.wait_shown("session-release")
        self.assertEqual(self.opened_for_agent(), ["session-trip"])


class UnifiedStrip(unittest.TestCase):
    """An agent's open conversation, with unified conversations offered, over the stand-in agent's bridge."""

    def setUp(self):
        self.server = OvraServer()
        self.agent = StubAgent(extra_args=["--upstream", self.server.url])
        self.context = app_session(APP, env=self.agent.environment())
        self.session = self.context.__enter__()
        self.session.execute("localStorage.setItem('ovra_api_key', arguments[0]);"
                             "window.__OVRA_TEST_HOST_VIEW__ = 'shell';", DEMO_API_KEY)
        self.session.execute(VIEW)
        self.session.wait_for("return document.querySelector('.shell-frame[data-lists-loaded=true]') !== null", timeout=30)

    def tearDown(self):
        self.context.__exit__(None, None, None)
        self.agent.stop()
        self.server.stop()

    def test_adding_a_folder_to_the_open_agent_conversation_reaches_the_chooser(self):
        s = self.session
        s.execute("document.querySelector('.shell-rail__agent[data-agent=agent-forge]').click();")
        s.wait_for("return document.querySelector('.shell-frame').dataset.target === 'unified:unified:agent-forge'", timeout=20)
        # Opening it moved the agent there, so the thread the strip names is the one shown.
        self.agent.wait(op="conversation.open")
        s.execute("document.querySelector('.app-strip-summary').click();")
        s.wait_for("return [...document.querySelectorAll('.app-strip-popover button')]"
                   ".some((b) => b.textContent.includes('Add a folder to this thread'))", timeout=20)
        s.execute("[...document.querySelectorAll('.app-strip-popover button')]"
                  ".find((b) => b.textContent.includes('Add a folder to this thread')).click();")
        # The thread shown is the one the agent is in, so the chooser opens (a thread the
        # agent is not in is refused before any chooser shows).
        title = "Choose a folder to add to this thread"
        dialogs.find(title)
        dialogs.decline(title)
        self.assertTrue(dialogs.absent(title, wait=3))
        self.assertIsNone(s.execute("const a = document.querySelector('.app-strip-popover [role=alert]');"
                                    "return a && a.textContent"))
        self.assertEqual([line for line in self.agent.recorded() if line.get("op") == "folder.add"], [])

if __name__ == "__main__":
    unittest.main()
