"""The signed-in shell in the real window, through the stand-in agent's bridge to the
stand-in Ovra server: its lists load, a conversation opens and a reply streams into it,
and a terminal on a workspace echoes what is typed."""
import os
import shutil
import unittest

import dialogs
import test_canvas as pages
from ovra_server import OvraServer, signed_in_app
from stub import StubAgent
from webdriver import app_session, in_window_view

APP = os.environ["OVRA_APP"]
DEMO_API_KEY = "ovra-demo-key"


def tearDownModule():
    shutil.rmtree(pages.CANVAS_DIR, ignore_errors=True)


def build_view():
    return in_window_view("shell")


def set_text(session, selector, text):
    session.execute("""
        const box = document.querySelector(arguments[0]);
        Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, arguments[1]);
        box.dispatchEvent(new Event('input', {bubbles: true}));
    """, selector, text)


class Shell(unittest.TestCase):
    def test_lists_a_conversation_a_streamed_reply_and_an_echoing_terminal(self):
        view = build_view()
        server = OvraServer(token_delay_ms=5)
        agent = StubAgent(extra_args=["--upstream", server.url])
        try:
            server.turn([
                {"type": "content_start"},
                {"type": "content_delta", "content": "The build "},
                {"type": "content_delta", "content": "is green again."},
                {"type": "complete", "metadata": {}, "delay_ms": 500},
            ], session_id="session-build")
            # A plain session opens as itself only without unified conversations.
            server.reply(operation="getUnifiedDmsAvailability", status=200, body={"enabled": False})
            with app_session(APP, env=agent.environment()) as s:
                s.execute("localStorage.setItem('ovra_api_key', arguments[0]);", DEMO_API_KEY)
                s.execute(view)
                s.wait_for("return document.querySelector('.shell-frame[data-lists-loaded=true]') !== null", timeout=30)
                s.execute("document.querySelector('.shell-rail__entry[data-section=direct]').click();")
                s.wait_for("return document.querySelector('.shell-row[data-row=session-build]') !== null")
                s.execute("document.querySelector('.shell-row[data-row=session-build]').click();")
                s.wait_for("return document.querySelector("
                           "'.shell-target[data-conversation=session-build][data-history-loaded=true]') !== null",
                           timeout=20)
                set_text(s, ".shell-composer__input", "Is the build fixed?")
                s.wait_for("return document.querySelector('.shell-composer__input').value === 'Is the build fixed?'")
                s.execute("document.querySelector('.shell-composer__send').click();")
                s.wait_for("return document.querySelector('.shell-target').textContent.includes('The build is green again.')",
                           timeout=20)

                s.execute("document.querySelector('.shell-terminal-toggle').click();")
                s.wait_for("const rows = document.querySelector('.terminal-view .xterm-rows');"
                           "return rows !== null && rows.textContent.includes('demo@workspace')", timeout=20)
                s.execute("document.querySelector('.terminal-view textarea').focus();")
                s.execute("""
                    const input = document.querySelector('.terminal-view textarea');
                    for (const key of ['e', 'c', 'h', 'o', ' ', 'h', 'é']) {
                      input.dispatchEvent(new InputEvent('input', {data: key, inputType: 'insertText', bubbles: true}));
                    }
                    input.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', keyCode: 13, bubbles: true}));
                """)
                s.wait_for("return document.querySelector('.terminal-view .xterm-rows').textContent.includes('hé')",
                           timeout=20)
            opened = [request for request in server.received()["requests"] if request["path"] == "/api/ws/terminal"]
            self.assertTrue(opened)
            self.assertTrue(all("api_key" not in request["query"] for request in opened), opened)
        finally:
            agent.stop()
            server.stop()


class ShippedShell(unittest.TestCase):
    """The shipped page, signed in through the stand-in agent: the desktop host drives the shell."""

    def test_the_agent_moving_opens_its_conversation_and_a_native_question_reaches_the_inbox(self):
        server = OvraServer()
        agent = StubAgent(extra_args=["--upstream", server.url], configured=True)
        try:
            server.reply(operation="getUnifiedDmsAvailability", status=200, body={"enabled": False})
            with app_session(APP, env=agent.environment()) as s:
                s.execute("localStorage.setItem('ovra_api_key', arguments[0]);", DEMO_API_KEY)
                s.command("POST", "/refresh", {})
                s.wait_for("return document.querySelector('.shell-frame[data-lists-loaded=true]') !== null", timeout=30)

                agent.send({"event": "session.connected", "session_id": "session-build", "agent_id": "agent-forge",
                            "explicit": True, "agent_name": "Forge", "title": "Build"})
                s.wait_for("return document.querySelector('.shell-frame').dataset.target === 'dm:session-build'",
                           timeout=20)
                s.wait_for("return document.querySelector("
                           "'.shell-target[data-conversation=session-build][data-history-loaded=true]') !== null",
                           timeout=20)

                agent.send({"event": "approval", "request": {"id": "q-mail", "summary": " read the mail ",
                                                             "agent": "Forge", "conversation": "session-trip"}})
                s.execute("document.querySelector('.shell-rail__entry[data-section=inbox]').click();")
                s.wait_for("const row = document.querySelector('.shell-list[data-section=inbox] "
                           "[data-host-approval=q-mail] .shell-row__title');"
                           "return row !== null && row.textContent === 'read the mail'")
                # The host's own questions come before the server's in the inbox.
                first = s.execute("return document.querySelector('.shell-list[data-section=inbox] "
                                  "[data-host-approval], .shell-list[data-section=inbox] .shell-row[data-kind]')"
                                  ".dataset.hostApproval")
                self.assertEqual(first, "q-mail")
                s.execute("document.querySelector('[data-host-approval=q-mail] .shell-row__open').click();")
                s.wait_for("return document.querySelector('.shell-frame').dataset.target === 'dm:session-trip'")
        finally:
            agent.stop()
            server.stop()

    def test_the_side_panel_shows_the_canvas_and_the_computer_details_and_the_inbox_answers_natively(self):
        server = OvraServer()
        agent = StubAgent(extra_args=["--upstream", server.url], configured=True)
        page_dir = os.path.join(pages.CANVAS_DIR, "shell-page")
        try:
            os.makedirs(page_dir, exist_ok=True)
            for name, text in (("index.html", pages.INDEX), ("app.js", pages.APP_JS)):
                with open(os.path.join(page_dir, name), "w") as f:
                    f.write(text)
            agent.reply("approval.respond", {"ok": True})
            with app_session(APP, env=agent.environment()) as s:
                s.execute("localStorage.setItem('ovra_api_key', arguments[0]);", DEMO_API_KEY)
                s.command("POST", "/refresh", {})
                s.wait_for("return document.querySelector('.shell-frame[data-lists-loaded=true]') !== null", timeout=30)

                # With no conversation open, the agent's page still opens the side panel on the canvas.
                page = pages.page("shell-page", grant=None)
                page["title"] = "Shell page"
                agent.send({"event": "surface", "artifact": page})
                agent.send({"event": "canvas.command", "command": "open"})
                s.wait_for("return document.querySelector('.side-panel[data-tab=\"host:canvas\"] "
                           "iframe.app-canvas-frame') !== null", timeout=20)
                frame = s.execute("return document.querySelector('.side-panel iframe.app-canvas-frame')")
                s.command("POST", "/frame", {"id": frame})
                self.assertTrue(s.wait_for("return window.appLoaded === true"), "the page's script never ran")
                self.assertEqual(s.execute("return document.getElementById('text').textContent"), "canvas")
                s.command("POST", "/frame/parent", {})
                self.assertEqual(s.execute("return document.querySelector('.side-panel .app-canvas h2').textContent"),
                                 "Shell page")

                # A native question listed in the shell's inbox is answered through the native dialog.
                agent.send({"event": "approval", "request": {"id": "q-files", "summary": "read the files",
                                                             "agent": "Forge"}})
                s.execute("document.querySelector('.shell-rail__entry[data-section=inbox]').click();")
                s.wait_for("return document.querySelector('[data-host-approval=q-files] .shell-row__answers') !== null")
                s.execute("[...document.querySelectorAll('[data-host-approval=q-files] .shell-row__answers button')]"
                          ".find((b) => b.textContent === 'Allow').click();")
                dialogs.allow("Allow this?")
                agent.wait(op="approval.respond")
                [sent] = [line for line in agent.recorded() if line.get("op") == "approval.respond"]
                self.assertEqual((sent["request_id"], sent["allowed"], sent["remember"]), ("q-files", True, False))
                s.wait_for("return document.querySelector('[data-host-approval=q-files]') === null")

                # The rail's footer carries the computer panel, and an open conversation's
                # details offer the host's "This computer" tab.
                self.assertIsNotNone(s.execute("return document.querySelector('.shell-rail .app-computer')"))
                agent.send({"event": "session.connected", "session_id": "session-log", "agent_id": "agent-ovra",
                            "explicit": True, "agent_name": "Ovra", "title": "Daily log"})
                s.wait_for("return document.querySelector('.shell-frame').dataset.target === 'dm:session-log'",
                           timeout=20)
                s.execute("[...document.querySelectorAll('.shell-target button')]"
                          ".find((b) => b.textContent === 'Details').click();")
                s.wait_for("return document.querySelector('.side-panel [data-tab=\"host:computer\"]') !== null")
                s.execute("document.querySelector('.side-panel [data-tab=\"host:computer\"]').click();")
                s.wait_for("return document.querySelector('.side-panel .app-computer-details') !== null")
        finally:
            shutil.rmtree(page_dir, ignore_errors=True)
            agent.stop()
            server.stop()


class NarrowShell(unittest.TestCase):
    def test_on_a_narrow_window_the_side_panel_opens_as_a_sheet(self):
        with signed_in_app(APP) as (_server, agent, s):
            s.wait_for("return document.querySelector('.shell-frame[data-lists-loaded=true]') !== null", timeout=30)
            s.command("POST", "/window/rect", {"width": 640, "height": 800})
            s.wait_for("return document.querySelector('.shell-frame').dataset.layout === 'narrow'", timeout=20)
            agent.send({"event": "session.connected", "session_id": "session-log", "agent_id": "agent-ovra",
                        "explicit": True, "agent_name": "Ovra", "title": "Daily log"})
            s.wait_for("return document.querySelector('.shell-frame').dataset.target === 'dm:session-log'", timeout=20)
            s.execute("[...document.querySelectorAll('.shell-target button')]"
                      ".find((b) => b.textContent === 'Details').click();")
            s.wait_for("return document.querySelector('.side-panel') !== null")
            sheet = s.execute("""
                const panel = document.querySelector('.side-panel');
                const box = panel.getBoundingClientRect();
                return {sheet: panel.classList.contains('side-panel--sheet'), position: getComputedStyle(panel).position,
                        left: box.left, width: box.width, window: window.innerWidth};
            """)
            self.assertTrue(sheet["sheet"], sheet)
            self.assertEqual(sheet["position"], "fixed", sheet)
            # A sheet spans the window instead of standing at its stored side-panel width.
            self.assertEqual((sheet["left"], sheet["width"]), (0, sheet["window"]), sheet)


if __name__ == "__main__":
    unittest.main()
