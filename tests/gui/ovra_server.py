"""The stand-in Ovra server (ui/tools/ovra-server) for GUI tests: started from the source
tree on free loopback ports, driven over its control surface (plain JSON routes on a port
of its own), and gone when the test's process ends (it watches its standard input)."""
import contextlib
import json
import os
import subprocess
import urllib.request

from stub import StubAgent
from webdriver import app_session

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "ovra-server.sh")


class OvraServer:
    def __init__(self, token_delay_ms=0):
        self.process = subprocess.Popen(
            ["bash", SCRIPT, "--exit-on-stdin-close", "--token-delay-ms", str(token_delay_ms)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        line = self.process.stdout.readline()
        if not line:
            self.process.wait(10)
            raise RuntimeError("the stand-in Ovra server did not start")
        where = json.loads(line)
        self.url = where["origin"]
        self.control = where["control"]

    def call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.control + path, data=data, method=method)
        with urllib.request.urlopen(request, timeout=30) as response:
            return json.loads(response.read())

    def reply(self, **rule):
        return self.call("POST", "/reply", rule)

    def turn(self, chunks, **options):
        return self.call("POST", "/turn", {"chunks": chunks, **options})

    def push(self, message, session_id=None):
        return self.call("POST", "/push", {"message": message, **({"session_id": session_id} if session_id else {})})

    def drop(self, sockets="realtime"):
        return self.call("POST", "/drop", {"sockets": sockets})["dropped"]

    def received(self):
        return self.call("GET", "/received")

    def reset(self):
        return self.call("POST", "/reset", {})

    def role(self, role):
        """The demo person as an "admin" (as it starts) or a "member"."""
        return self.call("POST", "/role", {"role": role})

    def usage(self, enabled):
        return self.call("POST", "/usage", {"enabled": enabled})

    def stop(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


@contextlib.contextmanager
def app_with_server(app, token_delay_ms=0):
    """The real window, the stand-in agent, and the stand-in Ovra server as the agent's
    upstream: yields (server, agent, session) once the page's bridged transport is there."""
    server = OvraServer(token_delay_ms)
    agent = None
    try:
        agent = StubAgent(extra_args=["--upstream", server.url])
        with app_session(app, env=agent.environment()) as session:
            session.wait_for("return typeof window.__OVRA_TRANSPORT__ === 'object'", timeout=20)
            yield server, agent, session
    finally:
        if agent:
            agent.stop()
        server.stop()


@contextlib.contextmanager
def signed_in_app(app, path_first=None):
    """The real window signed in with the demo key, through a configured stand-in agent whose
    upstream is the stand-in Ovra server: yields (server, agent, session) once the page has
    loaded again with the key. `path_first` goes first on the window's PATH (a recording
    `xdg-open` standing in for the browser)."""
    server = OvraServer()
    agent = None
    try:
        agent = StubAgent(extra_args=["--upstream", server.url], configured=True)
        env = agent.environment()
        if path_first:
            env["PATH"] = path_first + ":" + env.get("PATH", os.environ.get("PATH", "/usr/bin:/bin"))
        with app_session(app, env=env) as session:
            session.execute("localStorage.setItem('ovra_api_key', 'ovra-demo-key');")
            session.command("POST", "/refresh", {})
            yield server, agent, session
    finally:
        if agent:
            agent.stop()
        server.stop()
