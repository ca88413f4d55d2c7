"""The real window under Xvfb, driven through WebKitWebDriver: the front end from the app
origin under its policy, the command grant, and the hand-over of a second launch."""
import http.server
import os
import subprocess
import tempfile
import threading
import time
import unittest

from stub import StubAgent
from webdriver import app_session, remove_home, wait_for_agent_link

APP = os.environ["OVRA_APP"]


def invoke_script(command, args="{}"):
    return ("window.__OVRA_IPC__.invoke(%r, %s).then(v => done(['ok', v]), e => done(['err', String(e.message)]));"
            % (command, args))


class Counter(http.server.BaseHTTPRequestHandler):
    hits = 0

    def do_GET(self):
        Counter.hits += 1
        self.send_response(200)
        self.send_header("Access-Control-Allow-Origin", "*")
        self.end_headers()
        self.wfile.write(b"reached")

    def log_message(self, *args):
        pass


class Window(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Counter)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.context = app_session(APP)
        cls.session = cls.context.__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.context.__exit__(None, None, None)
        cls.server.shutdown()

    def test_front_end_is_served_from_the_app_origin(self):
        s = self.session
        self.assertEqual(s.url(), "ovra://localhost/index.html")
        s.wait_for("return document.querySelector('#root').children.length > 0")
        self.assertEqual(s.execute("return document.title"), "Ovra")

    def test_policy_blocks_inline_scripts_and_outside_connections(self):
        s = self.session
        port = self.server.server_address[1]
        result = s.execute_async("""
            const seen = [];
            document.addEventListener('securitypolicyviolation', e => seen.push(e.effectiveDirective));
            const script = document.createElement('script');
            script.textContent = 'window.__inlineRan = true;';
            document.head.appendChild(script);
            fetch('http://127.0.0.1:%d/').then(() => 'reached', e => 'blocked').then(outcome =>
              setTimeout(() => done({outcome, seen, ran: window.__inlineRan === true}), 300));
        """ % port)
        self.assertFalse(result["ran"])
        self.assertEqual(result["outcome"], "blocked")
        self.assertIn("script-src-elem", result["seen"])
        self.assertIn("connect-src", result["seen"])
        self.assertEqual(Counter.hits, 0)

    def test_granted_command_answers_and_others_are_refused(self):
        s = self.session
        self.assertEqual(s.execute_async(invoke_script("window_show")), ["ok", None])
        for name in ["window_close", "plugin_anything", "event_emit", "../window_show"]:
            outcome, message = s.execute_async(invoke_script(name))
            self.assertEqual(outcome, "err", name)
            self.assertIn("not allowed", message, name)
            self.assertIn("refused the command %s outside the grant" % name, s.log())

    def test_bridge_cannot_be_replaced_by_the_page(self):
        s = self.session
        result = s.execute("""
            try { window.__OVRA_IPC__ = null; } catch (e) {}
            try { window.__OVRA_IPC__.invoke = null; } catch (e) {}
            return typeof window.__OVRA_IPC__.invoke;
        """)
        self.assertEqual(result, "function")

    def test_a_frame_of_another_origin_is_refused_even_for_granted_commands(self):
        s = self.session
        s.enter_foreign_frame()
        try:
            self.assertEqual(s.execute("return typeof window.__OVRA_IPC__"), "undefined")
            outcome = s.execute_async("""
                fetch('ipc://localhost/window_show', {method: 'POST', body: '{}', headers: {'Content-Type': 'text/plain'}})
                  .then(r => r.text().then(t => done([r.status, t])), e => done(['failed', String(e)]));
            """)
            self.assertNotEqual(outcome[0], 200, outcome)
            # The page cannot read a refused reply at all, so look at the shell's own word.
            deadline = time.monotonic() + 5
            while "refused the command window_show from a page outside the app" not in s.log():
                self.assertLess(time.monotonic(), deadline, "the shell did not refuse the frame's call")
                time.sleep(0.1)
        finally:
            s.leave_frame()



class Events(unittest.TestCase):
    def setUp(self):
        self.agent = StubAgent()
        self.context = app_session(APP, env=self.agent.environment())
        self.session = self.context.__enter__()
        wait_for_agent_link(self.session)

    def tearDown(self):
        self.context.__exit__(None, None, None)
        self.agent.stop()

    def seen(self):
        return self.session.execute("return window.__seen")

    def test_events_reach_only_listening_pages(self):
        s = self.session
        self.assertTrue(s.execute_async("""
            window.__seen = [];
            window.__OVRA_IPC__.listen('edge://event', e => window.__seen.push(e.payload.event)).then(() => done(true));
        """))
        self.agent.send({"event": "before"})
        s.wait_for("return window.__seen.includes('before')")

        # The shell is told the page stopped listening while the page keeps its handler,
        # so whatever the shell still hands over shows.
        self.assertEqual(s.execute_async(invoke_script("event_unlisten", "{event: 'edge://event'}")), ["ok", None])
        self.agent.send({"event": "after"})
        # The agent's lines are handled in order: once the app holds the marker, it has
        # handled "after" too.
        marker = {"kind": "markdown", "id": "marker", "content": "m"}
        self.agent.send({"event": "surface", "artifact": marker})
        deadline = time.monotonic() + 10
        while s.execute_async(invoke_script("edge_artifact")) != ["ok", marker]:
            self.assertLess(time.monotonic(), deadline, "the app never saw the marker")
            time.sleep(0.1)
        # Listening again, the next event comes through, and deliveries arrive in order:
        # had "after" been handed over, it would have come before this one.
        self.assertEqual(s.execute_async(invoke_script("event_listen", "{event: 'edge://event'}")), ["ok", None])
        self.agent.send({"event": "again"})
        s.wait_for("return window.__seen.includes('again')")
        self.assertEqual(self.seen(), ["before", "again"])


class Storage(unittest.TestCase):
    def test_local_storage_and_indexeddb_survive_a_restart(self):
        home = tempfile.mkdtemp(prefix="ovra-gui-")
        self.addCleanup(remove_home, home)
        with app_session(APP, home=home) as s:
            outcome = s.execute_async("""
                localStorage.setItem('ovra_language', 'es');
                const open = indexedDB.open('ovra-test', 1);
                open.onupgradeneeded = () => open.result.createObjectStore('kv');
                open.onsuccess = () => {
                  const tx = open.result.transaction('kv', 'readwrite');
                  tx.objectStore('kv').put('kept', 'key');
                  tx.oncomplete = () => { open.result.close(); done('stored'); };
                };
                open.onerror = () => done('failed: ' + open.error);
            """)
            self.assertEqual(outcome, "stored")
        with app_session(APP, home=home) as s:
            self.assertEqual(s.execute("return localStorage.getItem('ovra_language')"), "es")
            kept = s.execute_async("""
                const open = indexedDB.open('ovra-test', 1);
                open.onsuccess = () => {
                  const read = open.result.transaction('kv').objectStore('kv').get('key');
                  read.onsuccess = () => done(read.result);
                };
                open.onerror = () => done('failed: ' + open.error);
            """)
            self.assertEqual(kept, "kept")
        self.assertTrue(os.path.isdir(os.path.join(home, "data", "com.morvane.ovra.desktop")))


class SecondLaunch(unittest.TestCase):
    def launch(self, session, *args):
        started = time.monotonic()
        second = subprocess.run([APP, *args], env=dict(os.environ, XDG_DATA_HOME=session.home + "/data"),
                                capture_output=True, timeout=30)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertLess(time.monotonic() - started, 20)

    def wait_state(self, session, state):
        session.wait_for("return document.visibilityState === %r" % state, timeout=10)

    def test_a_second_launch_hands_over_and_toggles(self):
        with app_session(APP) as s:
            self.wait_state(s, "visible")
            self.launch(s, "--toggle")          # visible and focused: hidden
            self.wait_state(s, "hidden")
            self.launch(s, "--toggle=1")        # only resembles the flag: shown
            self.wait_state(s, "visible")
            self.launch(s, "--toggle")
            self.wait_state(s, "hidden")
            self.launch(s, "--toggle")          # not visible: shown and focused
            self.wait_state(s, "visible")
            self.assertTrue(s.execute("return document.hasFocus()"))
            self.launch(s)                      # a plain launch never hides
            self.wait_state(s, "visible")


if __name__ == "__main__":
    unittest.main()
