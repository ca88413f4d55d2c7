"""First-run setup in the real window: the page global, the setup route of config_save
with its native question, the atomic commit, and the bundled agent started afterwards."""
import json
import os
import shutil
import stat
import tempfile
import time
import unittest

import dialogs
from webdriver import app_session

APP = os.environ["OVRA_APP"]
STUB = os.environ["OVRA_STUB_AGENT"]
ADDRESS = "https://ovra.example.com/api"


def portable_layout(test, agent_args="--demo"):
    """A copy of the app laid out like the portable build, with the stand-in agent as its
    bundled agent (the interpreter it starts is a shim that runs the stand-in); removed
    when `test` ends."""
    root = tempfile.mkdtemp(prefix="ovra-portable-")
    test.addCleanup(shutil.rmtree, root, True)
    os.makedirs(os.path.join(root, "bin"))
    binary = os.path.join(root, "bin", "ovra-desktop")
    shutil.copy(APP, binary)
    edge = os.path.join(root, "lib", "ovra", "edge")
    os.makedirs(os.path.join(edge, "python", "bin"))
    open(os.path.join(edge, "service.py"), "w").close()
    shim = os.path.join(edge, "python", "bin", "python3.14")
    with open(shim, "w") as f:
        f.write(f'#!/bin/sh\nexec "{STUB}" {agent_args} --exit-on-stdin-close\n')
    os.chmod(shim, os.stat(shim).st_mode | stat.S_IEXEC)
    state = os.path.join(root, "state")
    os.makedirs(state, mode=0o700)
    return binary, state


def start_invoke(session, command, args, slot="answer"):
    session.execute("""
        window['__' + arguments[2]] = undefined;
        window.__OVRA_IPC__.invoke(arguments[0], arguments[1]).then(
            v => { window['__' + arguments[2]] = ['ok', v]; },
            e => { window['__' + arguments[2]] = ['err', String(e.message)]; });
    """, command, args, slot)


def result(session, slot="answer", timeout=30):
    return session.wait_for("return window.__%s" % slot, timeout=timeout)


def button(text):
    return f"//button[normalize-space()='{text}']"


def field(label):
    """The input labelled `label`, by a wrapping label or one pointing at it."""
    return (f'//label[normalize-space()="{label}"]//input | '
            f'//input[@id=//label[normalize-space()="{label}"]/@for]')


class FirstRun(unittest.TestCase):
    """A new person's first start, as they go through it on screen."""

    def test_from_the_address_form_to_the_signed_in_shell(self):
        binary, state = portable_layout(self, agent_args="--demo --signed-out")
        with app_session(binary, env={"OVRA_EDGE_STATE_DIR": state}) as s:
            s.wait_for("return document.querySelector('h1')?.textContent === 'Enter your Ovra address'")
            s.type_into(field("Ovra address"), "HTTPS://Ovra.Example.COM/api/")
            s.click(button("Review address"))
            s.element("//dd[normalize-space()='https://ovra.example.com']")
            s.click(button("Continue"))
            dialogs.allow("Use this Ovra address?")

            # The setup is committed and the bundled agent (the stand-in, signed out)
            # started; once it serves the address the wizard asks for the sign-in.
            s.wait_for("return document.querySelector('.app-setup-destination')?.textContent"
                       " === 'Signing in to https://ovra.example.com'", timeout=40)
            with open(os.path.join(state, "config.json")) as f:
                self.assertEqual(json.load(f), {"ovra_api": ADDRESS})
            s.type_into(field("Email"), "ana@example.com")
            s.type_into(field("Password"), "right password")
            s.click(button("Sign in"))
            dialogs.allow("Sign in this computer?")

            s.wait_for("return document.querySelector('h1 + form label')?.textContent === \"This computer's name\"",
                       timeout=20)
            s.type_into(field("This computer's name"), "studio")
            s.click(button("Next"))
            s.wait_for("return document.body.textContent.includes('What can your agents use on this computer?')")
            s.click("(//input[@type='checkbox'])[1]")
            s.click(button("Next"))
            s.element("//p[normalize-space()='All set. You can change any of this in Settings.']")
            s.click(button("Start"))

            # The signed-in shell, its lists from the stand-in server's demo account.
            s.wait_for("return document.querySelector('.app-web-shell .shell-frame[data-lists-loaded=true]') !== null",
                       timeout=30)
            s.execute("document.querySelector('.shell-rail__entry[data-section=direct]').click();")
            # A session kept apart from its agent's memory is listed on its own, whether or not the
            # server offers unified conversations.
            s.wait_for("return document.querySelector('.shell-row[data-row=session-log]') !== null")
            self.assertNotIn("right password", s.log())


class Setup(unittest.TestCase):
    def test_a_fresh_computer_is_set_up_and_its_agent_started(self):
        binary, state = portable_layout(self)
        with app_session(binary, env={"OVRA_EDGE_STATE_DIR": state}) as s:
            self.assertEqual(s.execute("return window.__OVRA_PORTABLE__"),
                             {"context": None, "previous": None, "profile": "fresh"})
            changes = {"ovra_api": ADDRESS}
            start_invoke(s, "config_save", {"changes": changes, "setupLanguage": "en"})
            dialogs.find("Use this Ovra address?")
            # A second setup while the question is open is refused at once.
            start_invoke(s, "config_save", {"changes": changes, "setupLanguage": "en"}, slot="second")
            self.assertEqual(result(s, "second"), ["ok", {"ok": False}])
            dialogs.allow("Use this Ovra address?")
            self.assertEqual(result(s), ["ok", {"committed": True, "ok": True}])

            with open(os.path.join(state, "config.json")) as f:
                self.assertEqual(json.load(f).get("ovra_api"), ADDRESS)
            deadline = time.monotonic() + 20
            while "connected to the agent at" not in s.log():
                self.assertLess(time.monotonic(), deadline, "the app never reached the bundled agent")
                time.sleep(0.2)

    def test_declining_leaves_the_directory_untouched(self):
        binary, state = portable_layout(self)
        with app_session(binary, env={"OVRA_EDGE_STATE_DIR": state}) as s:
            start_invoke(s, "config_save", {"changes": {"ovra_api": ADDRESS}, "setupLanguage": "es"})
            dialogs.decline("\u00bfUsar esta direcci\u00f3n de Ovra?")
            self.assertEqual(result(s), ["ok", {"cancelled": True, "ok": False}])
            self.assertEqual(os.listdir(state), [])
            # Without a setup language the normal route is not available yet.
            start_invoke(s, "config_save", {"changes": {"ovra_api": ADDRESS}})
            self.assertEqual(result(s)[1]["ok"], False)


if __name__ == "__main__":
    unittest.main()
