"""The tray icon as a tray host sees it: the item registered with a stand-in watcher on
the session bus, its menu read and clicked through D-Bus, against the stand-in agent.
Needs Debian's python3-dbus (run with /usr/bin/python3)."""
import json
import os
import subprocess
import sys
import time
import unittest

import dbus

import dialogs
from stub import StubAgent
from webdriver import app_session

APP = os.environ["OVRA_APP"]
HERE = os.path.dirname(os.path.abspath(__file__))


def labels(layout):
    """The labels of a dbusmenu layout (id, properties, children), depth first, with ids."""
    found = []
    item_id, properties, children = layout
    if "label" in properties:
        found.append((int(item_id), str(properties["label"]), bool(properties.get("enabled", True))))
    for child in children:
        found.extend(labels(child))
    return found


class Tray(unittest.TestCase):
    def setUp(self):
        self.watcher = subprocess.Popen([sys.executable, os.path.join(HERE, "sni_watcher.py")], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        self.assertEqual(json.loads(self.watcher.stdout.readline()), {"ready": True})
        self.agent = StubAgent()
        self.agent.reply("status", {"ok": True, "signed_in": True, "status": {"status": "running", "working": True}})
        self.context = app_session(APP, env=self.agent.environment())
        self.session = self.context.__enter__()
        item = json.loads(self.watcher.stdout.readline())
        self.bus = dbus.SessionBus()
        self.item = self.bus.get_object(item["service"], item["path"])
        menu_path = self.item.Get("org.kde.StatusNotifierItem", "Menu", dbus_interface=dbus.PROPERTIES_IFACE)
        self.menu = dbus.Interface(self.bus.get_object(item["service"], menu_path), "com.canonical.dbusmenu")

    def tearDown(self):
        self.context.__exit__(None, None, None)
        self.agent.stop()
        self.watcher.stdin.close()
        self.watcher.wait(10)

    def entries(self):
        _revision, layout = self.menu.GetLayout(0, -1, dbus.Array([], signature="s"))
        return labels(layout)

    def wait_for_menu(self, expected, timeout=10):
        deadline = time.monotonic() + timeout
        while True:
            shown = [(label, enabled) for _id, label, enabled in self.entries()]
            if shown == expected:
                return
            if time.monotonic() > deadline:
                self.assertEqual(shown, expected)
            time.sleep(0.1)

    def status_calls(self):
        return len([line for line in self.agent.recorded() if line.get("op") == "status"])

    def tooltip(self):
        return str(self.item.Get("org.kde.StatusNotifierItem", "Title", dbus_interface=dbus.PROPERTIES_IFACE))

    def test_the_menu_shows_the_agent_and_answers_a_question_after_asking(self):
        tail = [("Show Ovra", True), ("Quit", True)]
        self.wait_for_menu([("Working", False)] + tail)
        self.assertEqual(self.tooltip(), "Ovra \u2014 Working")

        # A burst of changes within the refresh delay asks the agent once and builds one menu.
        before = self.status_calls()
        burst = "".join(json.dumps({"event": "approval", "request": {"id": f"r{n}", "summary": "rename a_b & c.txt"}})
                        + "\n" for n in range(5))
        self.agent.command({"cmd": "raw", "text": burst})
        question = [("rename a__b & c.txt", False), ("Allow\u2026", True), ("Deny", True)]
        self.wait_for_menu([("5 questions are waiting for you", False)] + question + tail)
        time.sleep(0.6)
        self.assertEqual(self.status_calls(), before + 1)

        self.agent.reply("approval.respond", {"ok": True})
        [allow] = [item_id for item_id, label, _ in self.entries() if label == "Allow\u2026"]
        self.menu.Event(allow, "clicked", dbus.String("", variant_level=1), dbus.UInt32(0))
        self.assertEqual([l for l in self.agent.recorded() if l.get("op") == "approval.respond"], [])
        dialogs.allow("Allow this?")
        self.agent.wait(op="approval.respond")
        [sent] = [line for line in self.agent.recorded() if line.get("op") == "approval.respond"]
        self.assertEqual((sent["request_id"], sent["allowed"], sent["remember"]), ("r0", True, False))
        self.wait_for_menu([("4 questions are waiting for you", False)] + question + tail)


if __name__ == "__main__":
    unittest.main()
