"""The self-update of the real app against a loopback feed: the app runs from a folder
laid out like a mounted AppImage, checks the feed, installs the signed build over its
AppImage and restarts into it with the same arguments; the session bus then shows the
new process as the running instance. The build under test trusts the test key."""
import base64
import contextlib
import hashlib
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time
import unittest

from stub import StubAgent
from webdriver import APP_ID, WebDriverError, app_pid, app_session

APP = os.environ["OVRA_APP"]
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures")


def signature_of(data):
    """The feed's signature string for `data`, made with the test key."""
    with open(os.path.join(FIXTURES, "update-test-key.pub")) as f:
        key_id = base64.b64decode(f.read().strip())[2:10]
    with tempfile.NamedTemporaryFile() as digest:
        digest.write(hashlib.sha512(data).digest())
        digest.flush()
        signed = subprocess.run(["openssl", "pkeyutl", "-sign", "-rawin", "-inkey",
                                 os.path.join(FIXTURES, "update-test-key.pem"), "-in", digest.name],
                                capture_output=True, check=True).stdout
    line = base64.b64encode(b"ED" + key_id + signed).decode()
    text = f"untrusted comment: test\n{line}\ntrusted comment: test\nend\n"
    return base64.b64encode(text.encode()).decode()


class FeedServer(http.server.ThreadingHTTPServer):
    def __init__(self):
        self.files = {}

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(handler):
                body = self.files.get(handler.path)
                if body is None:
                    handler.send_error(404)
                    return
                handler.send_response(200)
                handler.send_header("Content-Length", str(len(body)))
                handler.end_headers()
                handler.wfile.write(body)

            def log_message(handler, *args):
                pass

        super().__init__(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.serve_forever, daemon=True).start()

    def url(self, path):
        return f"http://127.0.0.1:{self.server_address[1]}{path}"


def start_invoke(session, command):
    session.execute("""
        window.__answer = undefined;
        window.__OVRA_IPC__.invoke(arguments[0], {}).then(
            v => { window.__answer = ['ok', v]; }, e => { window.__answer = ['err', String(e.message)]; });
    """, command)


def invoke(session, command):
    start_invoke(session, command)
    return session.wait_for("return window.__answer", timeout=30)


class AppImageRun:
    """The app run from a folder laid out like a mounted AppImage, with a loopback feed."""

    def before_launch(self):
        pass

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="ovra-appimage-", dir=os.path.dirname(APP))
        self.mount = os.path.join(self.root, "mount")
        program = os.path.join(self.mount, "usr", "bin", "ovra-desktop")
        os.makedirs(os.path.dirname(program))
        try:
            os.link(APP, program)
        except OSError:
            shutil.copy2(APP, program)
        self.program = program
        self.image = os.path.join(self.root, "Ovra.AppImage")
        with open(self.image, "wb") as f:
            f.write(b"old build")
        self.record = os.path.join(self.root, "restarted")
        # The new build records how it was started, then runs the app from the mount.
        # It also notes whether the old instance still held the app's name on the bus.
        held = ("dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                f"org.freedesktop.DBus.NameHasOwner string:{APP_ID} | grep -c 'boolean true'")
        self.new_build = (f"#!/bin/sh\nheld=$({held})\n"
                          f"{{ printf '%s\\n' \"$@\"; echo \"shm=${{WEBKIT_DMABUF_RENDERER_FORCE_SHM-unset}}\"; echo \"held=$held\"; }}"
                          f" > '{self.record}.part' && mv '{self.record}.part' '{self.record}'\n"
                          f"exec '{program}' \"$@\"\n").encode()
        self.server = FeedServer()
        self.server.files["/new.AppImage"] = self.new_build
        # Set up and signed in, so the window shows the shell and its update notice.
        self.agent = StubAgent(configured=True)
        env = self.agent.environment()
        env.update({"APPIMAGE": self.image, "APPDIR": self.mount, "OVRA_UPDATE_URL": self.server.url("/feed.json")})
        env.pop("WEBKIT_DMABUF_RENDERER_FORCE_SHM", None)
        env.pop("WEBKIT_DISABLE_DMABUF_RENDERER", None)
        self.before_launch()
        self.context = app_session(program, env=env)
        self.session = self.context.__enter__()

    def tearDown(self):
        with contextlib.suppress(Exception):
            self.context.__exit__(None, None, None)
        self.agent.stop()
        self.server.shutdown()
        shutil.rmtree(self.root, ignore_errors=True)

    def offer(self, signature, path="/new.AppImage"):
        self.server.files["/feed.json"] = json.dumps({"version": "0.2.0", "platforms": {"linux-x86_64": {
            "url": self.server.url(path), "signature": signature}}}).encode()
        self.assertEqual(invoke(self.session, "updater_check"),
                         ["ok", {"available": True, "current": "0.1.0", "version": "0.2.0"}])

    def wait_for_the_new_instance(self, old):
        deadline = time.monotonic() + 60
        while not (os.path.exists(self.record) and app_pid() not in (None, old)):
            self.assertLess(time.monotonic(), deadline, "the new instance did not take over from the old one")
            time.sleep(0.1)


class Update(AppImageRun, unittest.TestCase):
    def test_a_failed_install_leaves_the_appimage_alone(self):
        self.server.files["/empty.AppImage"] = b""
        cases = [
            (signature_of(b"some other build"), "/new.AppImage", "Update signature verification failed."),
            (signature_of(b""), "/empty.AppImage", "The update download was empty."),
            (signature_of(self.new_build), "/missing.AppImage", "The update download answered 404 Not Found."),
        ]
        for signature, path, message in cases:
            self.offer(signature, path)
            self.assertEqual(invoke(self.session, "updater_install"), ["err", message])
            with open(self.image, "rb") as f:
                self.assertEqual(f.read(), b"old build")
            self.assertEqual(sorted(os.listdir(self.root)), ["Ovra.AppImage", "mount"])

    def test_installs_the_signed_build_and_restarts_into_it(self):
        self.offer(signature_of(self.new_build))
        inode = os.stat(self.image).st_ino
        self.assertEqual(invoke(self.session, "updater_install"), ["ok", {"ok": True, "version": "0.2.0"}])
        with open(self.image, "rb") as f:
            self.assertEqual(f.read(), self.new_build)
        self.assertEqual(os.stat(self.image).st_mode & 0o7777, 0o755)
        self.assertNotEqual(os.stat(self.image).st_ino, inode)

        old = app_pid()
        with open(f"/proc/{old}/cmdline", "rb") as f:
            arguments = [a.decode() for a in f.read().split(b"\0")[1:-1]]
        # The app ends while it answers, so the driver may lose the call.
        with contextlib.suppress(WebDriverError):
            start_invoke(self.session, "updater_restart")
        deadline = time.monotonic() + 30
        while not (os.path.exists(self.record) and app_pid() not in (None, old) and not os.path.exists(f"/proc/{old}")):
            self.assertLess(time.monotonic(), deadline, "the new instance did not take over from the old one")
            time.sleep(0.1)
        with open(self.record) as f:
            self.assertEqual(f.read().splitlines(), arguments + ["shm=unset", "held=0"])
        with open(f"/proc/{app_pid()}/cmdline", "rb") as f:
            self.assertEqual(f.read().split(b"\0")[0].decode(), self.program)

    def test_the_notice_offers_downloads_and_restarts(self):
        self.offer(signature_of(self.new_build))
        # A fresh page mounts the shell again, whose notice checks the feed once.
        self.session.command("POST", "/refresh", {})
        notice = "return document.querySelector('.app-update-notice')?.textContent"
        self.assertIn("Ovra 0.2.0 is available.", self.session.wait_for(notice, timeout=30))
        self.session.click("//button[normalize-space()='Download update']")
        self.session.wait_for("return document.querySelector('.app-update-notice.is-ready') !== null", timeout=30)
        self.assertIn("Ovra 0.2.0 is ready. Restart to use it.", self.session.execute(notice))
        with open(self.image, "rb") as f:
            self.assertEqual(f.read(), self.new_build)
        old = app_pid()
        with contextlib.suppress(WebDriverError):
            self.session.click("//button[normalize-space()='Restart Ovra']")
        deadline = time.monotonic() + 30
        while not (os.path.exists(self.record) and app_pid() not in (None, old)):
            self.assertLess(time.monotonic(), deadline, "the restart offered by the notice did not happen")
            time.sleep(0.1)


class RestartBesideTheService(AppImageRun, unittest.TestCase):
    """The restart stops the bundled agent first, which may mean waiting for an agent
    restart that holds the service, and then for the agent to end."""

    # An agent that takes a few seconds to end once its input closes.
    SLOW_AGENT = "#!/bin/sh\ncat > /dev/null\nsleep 4\n"

    def before_launch(self):
        agent = os.path.join(self.mount, "usr", "lib", "ovra", "edge", "python", "bin", "python3.14")
        os.makedirs(os.path.dirname(agent))
        with open(agent, "w") as f:
            f.write(self.SLOW_AGENT)
        os.chmod(agent, 0o755)

    def test_the_window_keeps_answering_while_the_restart_waits_for_the_service(self):
        self.offer(signature_of(self.new_build))
        self.assertEqual(invoke(self.session, "updater_install"), ["ok", {"ok": True, "version": "0.2.0"}])
        # The service restarts; its agent ends a few seconds after being asked, and the
        # service is held until then, and again while the update stops the new agent.
        self.session.execute("window.__OVRA_IPC__.invoke('agent_service', {action: 'restart', interrupt: true})"
                             ".then(v => { window.__service = v; }, e => { window.__service = String(e); });")
        time.sleep(0.5)
        old = app_pid()
        # Round trips through the window's main loop, the restart's call first, again and
        # again while the restart waits; a call the ending instance no longer answers ends it.
        longest = 0.0
        deadline = time.monotonic() + 7
        for script in ["restart"] + ["return 1"] * 100:
            began = time.monotonic()
            try:
                if script == "restart":
                    start_invoke(self.session, "updater_restart")
                else:
                    self.session.execute(script)
            except WebDriverError:
                break
            finally:
                longest = max(longest, time.monotonic() - began)
            if time.monotonic() > deadline:
                break
            time.sleep(0.2)
        self.wait_for_the_new_instance(old)
        self.assertLess(longest, 2.0, "the window stood still while the restart waited for the service")


if __name__ == "__main__":
    unittest.main()
