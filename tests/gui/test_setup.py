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


def portable_layout(test):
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
        f.write(f'#!/bin/sh\nexec "{STUB}" --demo --exit-on-stdin-close\n')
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
