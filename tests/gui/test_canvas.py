"""Canvas pages in the real window with the stand-in agent: served from the "ovra-canvas"
scheme under their own policy, their network carried by the loopback proxy, kept away
from native commands; and the navigation policy's questions answered through the X
server, with a recording `xdg-open` first on PATH standing in for the browser."""
import contextlib
import http.server
import json
import os
import shutil
import socketserver
import tempfile
import threading
import time
import unittest

import dialogs
from recording_browser import RecordingBrowserTest
from stub import StubAgent
from webdriver import app_session, wait_for_agent_link

APP = os.environ["OVRA_APP"]
OPEN_TITLE = "Open in your browser?"
PIECE = 8388608

# The stand-in agent reads canvas files from here: DIR/<artifact id>/<path>.
CANVAS_DIR = tempfile.mkdtemp(prefix="ovra-canvas-", dir="/tmp")
os.environ["OVRA_STUB_CANVAS_DIR"] = CANVAS_DIR


def tearDownModule():
    shutil.rmtree(CANVAS_DIR, ignore_errors=True)
# The app itself must decide the renderer variable, so a browser started for the person
# can be checked for it.
os.environ.pop("WEBKIT_DMABUF_RENDERER_FORCE_SHM", None)
os.environ.pop("WEBKIT_DISABLE_DMABUF_RENDERER", None)

APP_JS = """
window.appLoaded = true;
window.violations = [];
document.addEventListener('securitypolicyviolation', e => window.violations.push(e.violatedDirective));
"""
INDEX = '<!doctype html><title>page</title><script src="./app.js"></script><p id="text">canvas</p>'


class LoopbackServer:
    """A web server on 127.0.0.1 that records every request it sees."""

    def __init__(self):
        seen = self.seen = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                seen.append((self.path, dict(self.headers)))
                self.send_response(200)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Content-Length", "5")
                self.end_headers()
                self.wfile.write(b"hello")

            def log_message(self, *args):
                pass

        self.server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        self.origin = f"http://127.0.0.1:{self.port}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def page(page_id, version=1, grant=None):
    content = {"key": "c0ffee", "entry": "index.html"}
    if grant is not None:
        content["network"] = grant
    return {"kind": "site", "id": page_id, "version": version, "title": "A page", "content": content}


def page_url(artifact, path="index.html"):
    key = artifact["content"]["key"]
    return f"ovra-canvas://k{key}.v{artifact['version']}.{artifact['id'].encode().hex()}/{path}"


def hosts_grant(origin, granted=True):
    return {"granted": granted, "requested": {"level": "hosts", "hosts": [origin]}}


class Canvas(RecordingBrowserTest):
    # The browser must not inherit the window's drawing workaround.
    recorded = RecordingBrowserTest.recorded + ('"${WEBKIT_DMABUF_RENDERER_FORCE_SHM-unset}"',)

    def setUp(self):
        super().setUp()
        self.server = LoopbackServer()
        self.agent = StubAgent()
        env = self.agent.environment()
        env["PATH"] = self.browser_dir + ":" + os.environ.get("PATH", "/usr/bin:/bin")
        self.context = app_session(APP, env=env)
        self.session = self.context.__enter__()
        wait_for_agent_link(self.session)

    def tearDown(self):
        self.context.__exit__(None, None, None)
        self.agent.stop()
        self.server.close()
        super().tearDown()

    # --- helpers ----------------------------------------------------------------------

    def write(self, page_id, path, data):
        file = os.path.join(CANVAS_DIR, page_id, path)
        os.makedirs(os.path.dirname(file), exist_ok=True)
        with open(file, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())
        self.addCleanup(shutil.rmtree, os.path.join(CANVAS_DIR, page_id), True)

    def put_on_canvas(self, artifact):
        self.agent.send({"event": "surface", "artifact": artifact})
        deadline = time.monotonic() + 10
        while True:
            current = self.session.execute_async(
                "window.__OVRA_IPC__.invoke('edge_artifact', {}).then(done, e => done(String(e)));")
            if current == artifact:
                return
            self.assertLess(time.monotonic(), deadline, f"the app never saw the artifact: {current}")
            time.sleep(0.1)

    def show(self, url):
        """Frames `url` in the app page the way the canvas pane will, and waits for it."""
        self.assertTrue(self.session.execute_async("""
            const old = document.getElementById('canvas');
            if (old) old.remove();
            const frame = document.createElement('iframe');
            frame.id = 'canvas';
            frame.onload = () => done(true);
            frame.src = arguments[0];
            document.body.appendChild(frame);
        """, url))

    @contextlib.contextmanager
    def in_frame(self):
        self.session.command("POST", "/frame", {"id": self.session.execute("return document.getElementById('canvas')")})
        try:
            yield self.session
        finally:
            self.session.command("POST", "/frame/parent", {})

    def fetch(self, url):
        return self.session.execute_async(
            "fetch(arguments[0]).then(r => r.text().then(t => done([r.status, t.length])), e => done('failed'));", url)

    def file_calls(self, path):
        return [line for line in self.agent.recorded() if line.get("op") == "canvas.file" and line.get("path") == path]

    def follow_in_app(self, address):
        """Follows a link in the app's own document (a navigation of the window)."""
        self.session.execute("""
            const link = document.createElement('a');
            link.href = arguments[0];
            link.textContent = 'outside';
            document.body.appendChild(link);
            link.click();
            link.remove();
        """, address)

    # --- serving ------------------------------------------------------------------------

    def test_a_page_loads_its_own_files_under_its_policy(self):
        artifact = page("page-served")
        self.write("page-served", "index.html", INDEX)
        self.write("page-served", "app.js", APP_JS)
        self.put_on_canvas(artifact)
        self.show(page_url(artifact))
        with self.in_frame() as frame:
            self.assertTrue(frame.wait_for("return window.appLoaded === true"), "./app.js did not run")
            self.assertEqual(frame.execute("return document.getElementById('text').textContent"), "canvas")
            self.assertEqual(self.fetch("./index.html"), [200, len(INDEX)])
            # No grant: the policy forbids the fetch before it leaves the page.
            self.assertEqual(self.fetch(self.server.origin + "/nope"), "failed")
            self.assertIn("connect-src", frame.wait_for("return window.violations.length && window.violations"))
        self.assertEqual(self.server.seen, [])
        self.assertEqual([line["path"] for line in self.agent.recorded() if line.get("op") == "canvas.file"],
                         ["index.html", "app.js", "index.html"])

    def test_the_proxy_carries_a_granted_page_and_cuts_it_off_when_the_grant_goes(self):
        artifact = page("page-granted", grant=hosts_grant(self.server.origin))
        self.write("page-granted", "index.html", INDEX)
        self.write("page-granted", "app.js", APP_JS)
        self.put_on_canvas(artifact)
        self.show(page_url(artifact))
        with self.in_frame() as frame:
            frame.wait_for("return window.appLoaded === true")
            self.assertEqual(self.fetch(self.server.origin + "/granted"), [200, 5])
            [(path, headers)] = self.server.seen
            self.assertEqual(path, "/granted")
            # The proxy forwards one request per connection and says so.
            self.assertEqual(headers.get("Connection"), "close")


        # The grant is revoked while the page stays loaded under its old policy: the
        # policy would let the fetch out, the proxy does not.
        revoked = json.loads(json.dumps(artifact))
        revoked["content"]["network"]["granted"] = False
        self.put_on_canvas(revoked)
        with self.in_frame() as frame:
            self.assertEqual(self.fetch(self.server.origin + "/revoked"), "failed")
            self.assertEqual(frame.execute("return window.violations"), [])
        self.assertEqual(len(self.server.seen), 1)

    def test_a_file_over_eight_mebibytes_is_read_in_two_calls(self):
        artifact = page("page-big")
        self.write("page-big", "index.html", INDEX)
        self.write("page-big", "app.js", APP_JS)
        self.write("page-big", "big.bin", b"b" * (PIECE + 1024 * 1024))
        self.put_on_canvas(artifact)
        self.show(page_url(artifact))
        with self.in_frame():
            self.assertEqual(self.fetch("./big.bin"), [200, PIECE + 1024 * 1024])
        self.assertEqual([line["offset"] for line in self.file_calls("big.bin")], [0, PIECE])
        self.assertTrue(all(line["length"] == PIECE for line in self.file_calls("big.bin")))

    def test_a_request_the_page_gives_up_on_is_answered_harmlessly(self):
        artifact = page("page-slow")
        self.write("page-slow", "index.html", INDEX)
        self.write("page-slow", "app.js", APP_JS)
        self.put_on_canvas(artifact)
        self.agent.command({"cmd": "reply", "op": "canvas.file", "never": True, "times": 1})
        self.session.execute("""
            const frame = document.createElement('iframe');
            frame.id = 'slow';
            frame.src = arguments[0];
            document.body.appendChild(frame);
        """, page_url(artifact))
        self.agent.wait(op="canvas.file")
        self.session.execute("document.getElementById('slow').remove();")
        # The answer comes only now, for a request WebKit has cancelled. The agent's lines
        # are read in order, so once the app has seen the next version of the page on the
        # canvas, it has handled that answer too.
        [request] = self.file_calls("index.html")
        self.agent.send({"id": request["id"], "ok": True, "size": 2, "data": "aGk="})
        artifact = page("page-slow", version=2)
        self.put_on_canvas(artifact)
        self.show(page_url(artifact))
        with self.in_frame() as frame:
            self.assertTrue(frame.wait_for("return window.appLoaded === true"))

    # --- no native commands -----------------------------------------------------------------

    def test_a_canvas_frame_cannot_call_a_native_command(self):
        artifact = page("page-ipc")
        self.write("page-ipc", "index.html", INDEX)
        self.write("page-ipc", "app.js", APP_JS)
        self.put_on_canvas(artifact)
        self.show(page_url(artifact))
        with self.in_frame() as frame:
            frame.wait_for("return window.appLoaded === true")
            self.assertEqual(frame.execute("return typeof window.__OVRA_IPC__"), "undefined")
            self.assertEqual(frame.execute(
                "try { return typeof window.parent.__OVRA_IPC__; } catch (e) { return e.name; }"), "SecurityError")
            outcome = frame.execute_async("""
                fetch('ipc://localhost/edge_call', {method: 'POST', body: JSON.stringify({op: 'status', params: {from: 'canvas'}})})
                  .then(r => done(r.status), e => done('failed'));
            """)
            self.assertEqual(outcome, "failed")
            # The page's own policy stopped this call before it left the frame...
            self.assertIn("connect-src", frame.wait_for("return window.violations.length && window.violations"))
        # ...so make it again from a frame whose policy lets it out (an opaque origin in the
        # app's page), where only the shell's check of the caller's origin stops it.
        self.session.enter_foreign_frame()
        try:
            self.session.execute_async("""
                fetch('ipc://localhost/edge_call', {method: 'POST', body: JSON.stringify({op: 'status', params: {from: 'canvas'}}),
                      headers: {'Content-Type': 'text/plain'}}).then(() => done(1), () => done(0));
            """)
        finally:
            self.session.leave_frame()
        deadline = time.monotonic() + 5
        while "refused the command edge_call from a page outside the app" not in self.session.log():
            self.assertLess(time.monotonic(), deadline, "the shell did not refuse the frame's call")
            time.sleep(0.1)
        self.assertEqual([line for line in self.agent.recorded() if line.get("from") == "canvas"], [])

    # --- navigation -------------------------------------------------------------------------

    def test_outside_addresses_go_to_the_browser_only_when_the_person_agrees(self):
        first = page("page-links")
        self.write("page-links", "index.html", INDEX + '<a id="out" href="https://example.com/from-frame">out</a>')
        self.write("page-links", "app.js", APP_JS)
        self.put_on_canvas(first)

        self.follow_in_app("https://example.com/first")
        dialogs.decline(OPEN_TITLE)
        self.follow_in_app("https://example.com/first")
        self.assertTrue(dialogs.absent(OPEN_TITLE), "a declined page was asked again")

        # Another version of the page is another page: it is asked again.
        self.put_on_canvas(page("page-links", version=2))
        self.follow_in_app("mailto:someone@example.com")
        dialogs.allow(OPEN_TITLE)
        self.assertEqual(self.opened(1), ["1|mailto:someone@example.com|unset"])

        # A file address is dropped without a question.
        self.follow_in_app("file:///etc/passwd")
        self.assertTrue(dialogs.absent(OPEN_TITLE))

        # A canvas frame never navigates away: the window's policy keeps its frames on
        # canvas pages, so no question is asked either.
        self.show(page_url(page("page-links", version=2)))
        with self.in_frame() as frame:
            frame.execute("document.getElementById('out').click()")
        self.assertTrue(dialogs.absent(OPEN_TITLE))

        # A new window is never opened: the browser gets the address at once.
        self.session.execute("""
            const link = document.createElement('a');
            link.id = 'new-window';
            link.target = '_blank';
            link.href = 'https://example.com/new-window';
            link.textContent = 'new window';
            document.body.appendChild(link);
        """)
        link = self.session.execute("return document.getElementById('new-window')")
        self.session.command("POST", f"/element/{next(iter(link.values()))}/click", {})
        self.assertEqual(self.opened(2)[1:], ["1|https://example.com/new-window|unset"])
        self.assertTrue(dialogs.absent(OPEN_TITLE, wait=0.3))
        self.assertEqual(self.session.url(), "ovra://localhost/index.html")


if __name__ == "__main__":
    unittest.main()
