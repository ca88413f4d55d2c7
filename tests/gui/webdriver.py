"""A small W3C WebDriver client for WebKit's own WebKitWebDriver, and the fixture that
starts the real app under it. Only the standard library: the tests run on a bare machine.
"""
import contextlib
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriverError(Exception):
    pass


class Session:
    def __init__(self, base, session_id):
        self.base = base
        self.id = session_id

    def _call(self, method, path, body=None, timeout=60):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read() or b"null")["value"]
        except urllib.error.HTTPError as error:
            raise WebDriverError(error.read().decode(errors="replace")) from None

    def command(self, method, path, body=None, timeout=60):
        return self._call(method, f"/session/{self.id}{path}", body, timeout)

    def execute(self, script, *args):
        return self.command("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args, timeout=30):
        """Runs `script` with a `done` callback as its last argument; answers what it gives."""
        self.command("POST", "/timeouts", {"script": int(timeout * 1000)})
        wrapped = "const done = arguments[arguments.length - 1];\n" + script
        return self.command("POST", "/execute/async", {"script": wrapped, "args": list(args)}, timeout=timeout + 30)

    def wait_for(self, script, timeout=20, interval=0.1):
        deadline = time.monotonic() + timeout
        while True:
            value = self.execute(script)
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for: {script}")
            time.sleep(interval)

    def element(self, xpath, timeout=20):
        """The page element at `xpath`, waiting for it to appear."""
        self.command("POST", "/timeouts", {"implicit": int(timeout * 1000)})
        found = self.command("POST", "/element", {"using": "xpath", "value": xpath})
        return next(iter(found.values()))

    def type_into(self, xpath, text):
        """Types `text` into the field at `xpath` as keystrokes, as a person would."""
        self.command("POST", f"/element/{self.element(xpath)}/value", {"text": text})

    def click(self, xpath):
        self.command("POST", f"/element/{self.element(xpath)}/click", {})

    def enter_foreign_frame(self):
        """Adds a sandboxed frame (an opaque origin, like any page not of the app) and
        switches into it; `leave_frame` switches back."""
        self.execute("""
            const frame = document.createElement('iframe');
            frame.id = 'foreign';
            frame.setAttribute('sandbox', 'allow-scripts');
            frame.srcdoc = '<p>foreign</p>';
            document.body.appendChild(frame);
        """)
        self.wait_for("const f = document.getElementById('foreign'); return f && f.contentDocument === null")
        self.command("POST", "/frame", {"id": self.execute("return document.getElementById('foreign')")})

    def leave_frame(self):
        self.command("POST", "/frame/parent", {})
        self.execute("const f = document.getElementById('foreign'); if (f) f.remove();")

    def url(self):
        return self.command("GET", "/url")

    def close(self):
        with contextlib.suppress(Exception):
            self._call("DELETE", f"/session/{self.id}", timeout=20)


APP_ID = "com.morvane.ovra.desktop"


def app_running():
    """Whether an instance of the app owns its name on this session bus."""
    answer = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", f"string:{APP_ID}"],
                            capture_output=True, text=True, timeout=10)
    return "boolean true" in answer.stdout


def app_pid():
    """The process id of the instance that owns the app's name, if any."""
    answer = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                             "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                             f"string:{APP_ID}"], capture_output=True, text=True, timeout=10)
    words = answer.stdout.split()
    return int(words[-1]) if "uint32" in words else None


def end_app():
    """Ends the instance the driver started: the driver leaves it running when it goes."""
    pid = app_pid()
    if pid is None:
        return
    with contextlib.suppress(ProcessLookupError):
        os.kill(pid, signal.SIGTERM)
    deadline = time.monotonic() + 10
    while app_running() and time.monotonic() < deadline:
        time.sleep(0.1)
    if app_running():
        with contextlib.suppress(ProcessLookupError):
            os.kill(pid, signal.SIGKILL)


def wait_until_gone(timeout=20):
    """A new launch while the last instance still holds the name would be handed over to
    it and exit at once, so every session starts only once the last one has gone."""
    deadline = time.monotonic() + timeout
    while app_running():
        if time.monotonic() > deadline:
            raise AssertionError("the previous instance of the app did not exit")
        time.sleep(0.1)


@contextlib.contextmanager
def app_session(binary, args=(), env=None, home=None):
    """Starts WebKitWebDriver and, through it, the app in automation mode. Yields the
    session and the app's environment (with its private data directories)."""
    port = free_port()
    # A home made here is removed here; one handed in belongs to the caller.
    own_home = home is None
    home = home or tempfile.mkdtemp(prefix="ovra-gui-")
    environment = dict(os.environ)
    environment.update({
        "XDG_DATA_HOME": os.path.join(home, "data"),
        "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
    })
    environment.update(env or {})
    wait_until_gone()
    log = open(os.path.join(home, "driver.log"), "w+")
    driver = subprocess.Popen(["WebKitWebDriver", f"--port={port}"], env=environment,
                              stdout=log, stderr=subprocess.STDOUT)
    base = f"http://127.0.0.1:{port}"
    session = None
    try:
        deadline = time.monotonic() + 20
        while True:
            try:
                with socket.create_connection(("127.0.0.1", port), timeout=1):
                    break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)
        capabilities = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
            "binary": binary, "args": ["--automation", *args]}}}}
        request = urllib.request.Request(base + "/session", data=json.dumps(capabilities).encode(),
                                         method="POST", headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=60) as response:
            value = json.loads(response.read())["value"]
        session = Session(base, value["sessionId"])
        session.home = home
        session.log = lambda: read_text(log.name)
        session.wait_for("return document.readyState === 'complete' && location.origin === 'ovra://localhost'")
        yield session
    finally:
        if session:
            session.close()
        end_app()
        driver.terminate()
        with contextlib.suppress(subprocess.TimeoutExpired):
            driver.wait(10)
        if driver.poll() is None:
            driver.kill()
        with contextlib.suppress(AssertionError):
            wait_until_gone()
        log.seek(0)
        output = log.read()
        log.close()
        if os.environ.get("OVRA_GUI_VERBOSE") and output:
            print(output)
        if own_home:
            remove_home(home)


def wait_for_agent_link(session, timeout=15):
    """Waits until the app says in its log that it reached the stand-in agent."""
    deadline = time.monotonic() + timeout
    while "connected to the agent" not in session.log():
        if time.monotonic() >= deadline:
            raise AssertionError("the app never connected to the stand-in agent")
        time.sleep(0.1)


def remove_home(home, timeout=10):
    """Removes a session's home once no process runs with it any more: the web view's
    helper processes outlive the app for a moment and would make its folders again."""
    marker = ("XDG_CACHE_HOME=" + os.path.join(home, "cache")).encode() + b"\0"
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and any(marker in environ for environ in process_environments()):
        time.sleep(0.1)
    shutil.rmtree(home, ignore_errors=True)


def process_environments():
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            with contextlib.suppress(OSError):
                with open(f"/proc/{entry}/environ", "rb") as file:
                    yield file.read()


def read_text(path):
    with open(path, errors="replace") as file:
        return file.read()


UI = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ui"))


def in_window_view(view):
    """The front end's test view `ui/e2e/<view>InWindow.tsx`, built as one script for the
    window's automation to run inside the shipped page."""
    out = tempfile.mkdtemp(prefix=f"ovra-{view}-view-")
    try:
        subprocess.run(["npx", "vite", "build", "-c", f"e2e/{view}InWindow.config.ts", "--outDir", out], cwd=UI,
                       check=True, stdout=subprocess.DEVNULL,
                       env={**os.environ, "VITE_CONFIG_NATIVE_IGNORE_WARNING": "true"})
        with open(os.path.join(out, f"{view}-in-window.js"), encoding="utf-8") as script:
            return script.read()
    finally:
        shutil.rmtree(out, ignore_errors=True)
