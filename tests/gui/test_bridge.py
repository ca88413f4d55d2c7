"""The bridged transport end to end: the page's fetch and WebSocket in the real window,
through the real agent link, the stand-in agent and a loopback server."""
import glob
import hashlib
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from stub import StubAgent
from upstream import Upstream, pattern
from webdriver import app_session

APP = os.environ["OVRA_APP"]
EXTENSION = os.path.join(os.path.dirname(os.path.realpath(APP)), "web-extensions", "libovra-page-extension.so")
LOST = "Lost the connection to Ovra on this computer."

# Helpers defined once per page: the bridge itself is the desktop bundle's transport.
PRELUDE = """
window.__t = window.__OVRA_TRANSPORT__;
window.__hex = async (bytes) => [...new Uint8Array(await crypto.subtle.digest('SHA-256', bytes))]
  .map(b => b.toString(16).padStart(2, '0')).join('');
window.__pattern = (size, seed) => {
  const bytes = new Uint8Array(size);
  for (let i = 0; i < size; i++) bytes[i] = ((i % 64256) * 31 + seed) % 256;
  return bytes;
};
window.__describe = async (response) => {
  const bytes = new Uint8Array(await response.arrayBuffer());
  return {status: response.status, headers: Object.fromEntries(response.headers), length: bytes.length,
          sha256: await window.__hex(bytes), text: bytes.length < 4096 ? new TextDecoder().decode(bytes) : null};
};
window.__socket = (path) => {
  const socket = new window.__t.WebSocket(path);
  socket.binaryType = 'arraybuffer';
  socket.seen = [];
  socket.onopen = () => socket.seen.push(['open']);
  socket.onerror = () => socket.seen.push(['error']);
  socket.onmessage = (e) => socket.seen.push(['message', typeof e.data === 'string' ? e.data : [...new Uint8Array(e.data)]]);
  socket.onclose = (e) => socket.seen.push(['close', e.code, e.reason, e.wasClean]);
  return socket;
};
done(typeof window.__t === 'object' && typeof window.__t.fetch === 'function');
"""


def extension_loaded():
    """Whether a running process has the shell's page extension mapped (the web process)."""
    for maps in glob.glob("/proc/[0-9]*/maps"):
        try:
            with open(maps) as f:
                if EXTENSION in f.read():
                    return True
        except OSError:
            continue
    return False


def run(session, body, timeout=60):
    """Runs an async function body in the page; answers ['ok', value] or ['err', message]."""
    script = "(async () => {%s})().then(v => done(['ok', v]), e => done(['err', e.name + ': ' + e.message]));" % body
    return session.execute_async(script, timeout=timeout)


def sha256(data):
    return hashlib.sha256(data).hexdigest()


class Bridge(unittest.TestCase):
    def setUp(self):
        self.upstream = Upstream()
        self.agent = StubAgent(extra_args=["--upstream", self.upstream.url])
        self.context = app_session(APP, env=self.agent.environment())
        self.session = self.context.__enter__()
        self.assertTrue(self.session.execute_async(PRELUDE))
        self.wait_connected()

    def tearDown(self):
        self.context.__exit__(None, None, None)
        self.agent.stop()
        self.upstream.stop()

    def wait_connected(self):
        deadline = time.monotonic() + 15
        while run(self.session, "return await window.__OVRA_IPC__.invoke('edge_connected', {});") != ["ok", True]:
            self.assertLess(time.monotonic(), deadline, "the app never connected to the stand-in agent")
            time.sleep(0.1)

    def requests(self, op):
        return [line for line in self.agent.recorded() if line.get("op") == op]

    def test_a_text_response_keeps_status_headers_and_bytes(self):
        outcome, got = run(self.session, "return await __describe(await __t.fetch('/api/text?a=1&b=?2'));")
        self.assertEqual(outcome, "ok", got)
        expected = ("Grüße, ovra ✓\n" * 3).encode()
        self.assertEqual(got["status"], 201)
        self.assertEqual(got["text"], expected.decode())
        self.assertEqual(got["sha256"], sha256(expected))
        self.assertEqual(got["headers"]["x-custom"], "one, two")
        self.assertEqual(got["headers"]["x-query"], "a=1&b=?2")
        self.assertEqual(got["headers"]["content-type"], "text/plain; charset=utf-8")
        sent = self.requests("ovra.http")[-1]
        self.assertEqual((sent["path"], sent["query"], sent["method"]), ("/api/text", "a=1&b=?2", "GET"))
        # One reset per page, before its first bridged call.
        ops = [line["op"] for line in self.agent.recorded() if line.get("op", "").startswith("ovra.")]
        self.assertEqual((ops.count("ovra.reset"), ops[0]), (1, "ovra.reset"))

    def test_a_binary_body_over_8_mib_goes_both_ways_byte_for_byte(self):
        size = 9 * 1024 * 1024 + 5
        expected = pattern(size, 3)
        outcome, got = run(self.session, f"""
            const body = __pattern({size}, 3);
            const response = await __t.fetch('/api/echo', {{method: 'POST', body,
              headers: {{'Content-Type': 'application/octet-stream'}}}});
            return await __describe(response);""")
        self.assertEqual(outcome, "ok", got)
        self.assertEqual((got["status"], got["length"]), (200, size))
        self.assertEqual(got["sha256"], sha256(expected))
        self.assertEqual(got["headers"]["x-body-sha256"], sha256(expected))
        seen = [r for r in self.upstream.seen if r["path"] == "/api/echo"][-1]
        self.assertEqual((seen["method"], seen["body_length"]), ("POST", size))
        self.assertEqual(len(self.requests("ovra.http.body")), 2)
        self.assertTrue(self.requests("ovra.http")[-1]["body_staged"])

        # A download far over one event streams back whole, too.
        outcome, got = run(self.session, "return await __describe(await __t.fetch('/api/bytes?n=20000000&seed=5'));")
        self.assertEqual(outcome, "ok", got)
        self.assertEqual((got["status"], got["length"], got["sha256"]), (200, 20000000, sha256(pattern(20000000, 5))))

        # So does one whose end is the server closing the connection.
        outcome, got = run(self.session, "return await __describe(await __t.fetch('/api/bytes?n=3000001&seed=9&framing=close'));")
        self.assertEqual(outcome, "ok", got)
        self.assertEqual((got["status"], got["length"], got["sha256"]), (200, 3000001, sha256(pattern(3000001, 9))))
        # Its large chunks came to the page as bytes, through the shell's extension.
        self.assertTrue(extension_loaded(), "the page extension is not loaded: " + EXTENSION)

    def test_a_socket_echoes_text_and_binary_then_closes(self):
        outcome, seen = run(self.session, """
            const socket = __socket('/api/ws/echo?room=1');
            await new Promise(r => socket.addEventListener('open', r));
            socket.send('héllo');
            socket.send(new Uint8Array([0, 1, 254, 255]));
            socket.send(new Blob([new Uint8Array(70000).fill(7)]));
            while (socket.seen.filter(([k]) => k === 'message').length < 3) await new Promise(r => setTimeout(r, 20));
            socket.close();
            await new Promise(r => socket.addEventListener('close', r));
            return socket.seen.map((entry) => entry[0] === 'message' && Array.isArray(entry[1]) && entry[1].length > 8
              ? ['message', entry[1].length, entry[1].every(b => b === 7)] : entry);""")
        self.assertEqual(outcome, "ok", seen)
        self.assertEqual(seen, [["open"], ["message", "héllo"], ["message", [0, 1, 254, 255]],
                                ["message", 70000, True], ["close", 1000, "", True]])
        opened = self.requests("ovra.ws.open")[-1]
        self.assertEqual((opened["path"], opened["query"]), ("/api/ws/echo", "room=1"))

    def test_the_server_closing_a_socket_reaches_the_page_with_its_code(self):
        outcome, seen = run(self.session, """
            const socket = __socket('/api/ws/echo');
            await new Promise(r => socket.addEventListener('open', r));
            socket.send('close me');
            await new Promise(r => socket.addEventListener('close', r));
            return socket.seen;""")
        self.assertEqual(outcome, "ok", seen)
        self.assertEqual(seen, [["open"], ["close", 4000, "asked to", False]])

    def test_stopping_the_agent_mid_stream_fails_the_body_and_closes_the_socket(self):
        s = self.session
        outcome, first = run(s, """
            window.__socketLost = __socket('/api/ws/echo');
            await new Promise(r => __socketLost.addEventListener('open', r));
            const response = await __t.fetch('/api/stall');
            window.__reader = response.body.getReader();
            const {value} = await __reader.read();
            return [response.status, value.length];""")
        self.assertEqual(outcome, "ok", first)
        self.assertEqual(first[0], 200)
        self.assertGreater(first[1], 0)
        self.agent.stop()
        outcome, ended = run(s, """
            let error = null, total = 0;
            try { for (;;) { const {done: end, value} = await __reader.read(); if (end) break; total += value.length; } }
            catch (e) { error = [e.name, e.message]; }
            while (!__socketLost.seen.some(([k]) => k === 'close')) await new Promise(r => setTimeout(r, 20));
            return [error, __socketLost.seen.at(-1)];""")
        self.assertEqual(outcome, "ok", ended)
        self.assertEqual(ended, [["TypeError", LOST], ["close", 1006, LOST, False]])

    def answer_question(self, keys):
        window = subprocess.run(["timeout", "15", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^Change the team"],
                                capture_output=True, text=True).stdout.split()
        self.assertTrue(window, "the native question never showed")
        name = subprocess.run(["xdotool", "getwindowname", window[0]], capture_output=True, text=True).stdout.strip()
        subprocess.run(f"xdotool windowfocus --sync {window[0]} && sleep 0.3 && xdotool key --delay 80 {keys}",
                       shell=True, check=True)
        return name

    def start_team_change(self):
        self.assertTrue(self.session.execute_async("""
            window.__confirmed = __t.fetch('/api/teams/Research', {method: 'DELETE'}).then(__describe, e => ({error: e.message}));
            done(true);"""))

    def test_a_call_that_needs_confirmation_goes_through_only_after_yes(self):
        self.start_team_change()
        self.assertEqual(self.answer_question("Tab space"), "Change the team “Research”?")
        outcome, got = run(self.session, "return await window.__confirmed;")
        self.assertEqual(outcome, "ok", got)
        self.assertEqual(got["status"], 200, got)
        self.assertIn('"method": "DELETE"', got["text"])
        confirmed = [line for line in self.requests("ovra.http") if line.get("confirmed") is True]
        self.assertEqual(len(confirmed), 1)
        self.assertEqual([r["method"] for r in self.upstream.seen if r["path"] == "/api/teams/Research"], ["DELETE"])

    def test_declining_the_question_answers_499_and_sends_nothing(self):
        self.start_team_change()
        self.answer_question("Escape")
        outcome, got = run(self.session, "return await window.__confirmed;")
        self.assertEqual(outcome, "ok", got)
        self.assertEqual((got["status"], got["text"]), (499, '{"detail":"Cancelled"}'))
        self.assertEqual([r for r in self.upstream.seen if r["path"].startswith("/api/teams")], [])


class WithoutExtension(unittest.TestCase):
    """The program copied on its own, without the extension beside it: bodies still
    arrive whole, their chunks as Base64 text."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="ovra-alone-")
        self.app = os.path.join(self.folder, "ovra-desktop")
        shutil.copy2(APP, self.app)
        self.upstream = Upstream()
        self.agent = StubAgent(extra_args=["--upstream", self.upstream.url])

    def tearDown(self):
        self.agent.stop()
        self.upstream.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def test_large_bodies_arrive_whole_as_text(self):
        with app_session(self.app, env=self.agent.environment()) as session:
            self.assertTrue(session.execute_async(PRELUDE))
            deadline = time.monotonic() + 15
            while run(session, "return await window.__OVRA_IPC__.invoke('edge_connected', {});") != ["ok", True]:
                self.assertLess(time.monotonic(), deadline, "the app never connected to the stand-in agent")
                time.sleep(0.1)
            for size, seed, framing in ((20000000, 5, ""), (3000001, 9, "&framing=close"), (70000, 2, "")):
                outcome, got = run(session, f"return await __describe(await __t.fetch('/api/bytes?n={size}&seed={seed}{framing}'));")
                self.assertEqual(outcome, "ok", got)
                self.assertEqual((got["status"], got["length"], got["sha256"]), (200, size, sha256(pattern(size, seed))))
            self.assertFalse(extension_loaded())


class DemoScreen(unittest.TestCase):
    """What the README's run command shows: the demo agent is signed in, so the window goes
    from the starting screen to the shell, and the stand-in server it starts answers a
    request and a socket through the bridge."""

    def test_the_demo_opens_the_shell_and_its_server_answers_through_the_bridge(self):
        agent = StubAgent(demo=True, configured=True)
        try:
            with app_session(APP, env=agent.environment()) as session:
                session.wait_for("return document.querySelector("
                                 "'.app-web-shell .shell-frame[data-lists-loaded=true]') !== null", timeout=30)
                session.execute("document.querySelector('.shell-rail__entry[data-section=direct]').click();")
                # A session kept apart from its agent's memory is listed on its own, whether or not the
                # server offers unified conversations.
                session.wait_for("return document.querySelector('.shell-row[data-row=session-log]') !== null")
                self.assertIsNone(session.execute("return document.querySelector('.app-web-starting')"))
                # Run from the build, the app has no bundled service of its own to start.
                self.assertNotIn("could not start its bundled service", session.log())
                session.execute("""
                    const transport = window.__OVRA_TRANSPORT__;
                    window.__me = undefined; window.__greeting = undefined;
                    transport.fetch('/api/me').then(async r => { window.__me = r.status + ' ' + await r.text(); },
                                                    e => { window.__me = 'error ' + e; });
                    const socket = new transport.WebSocket('/api/ws');
                    socket.onmessage = event => {
                        if (window.__greeting === undefined) window.__greeting = JSON.parse(event.data).type;
                        socket.close();
                    };
                """)
                self.assertEqual(session.wait_for("return window.__greeting", timeout=30), "connection_ack")
                me = session.wait_for("return window.__me", timeout=30)
                self.assertTrue(me.startswith("200 "), me)
                self.assertIn('"id":"user-ana"', me)
        finally:
            agent.stop()


if __name__ == "__main__":
    unittest.main()
