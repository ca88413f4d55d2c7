"""The stand-in edge agent for GUI tests: started in a fresh state directory and driven
over its control channel (one JSON command per line, one JSON answer each)."""
import json
import os
import shutil
import socket
import subprocess
import tempfile
import weakref


class StubAgent:
    def __init__(self, demo=False, extra_args=(), state_dir=None):
        self.root = tempfile.mkdtemp(prefix="ovra-stub-", dir="/tmp")
        # Outlives stop(), which a test may follow with start(); goes with the object or
        # at the latest when the tests end.
        weakref.finalize(self, shutil.rmtree, self.root, True)
        self.state_dir = state_dir or os.path.join(self.root, "state")
        os.makedirs(self.state_dir, exist_ok=True)
        self.control_path = os.path.join(self.root, "control")
        self.record_path = os.path.join(self.root, "record")
        self.args = [os.environ["OVRA_STUB_AGENT"], "--state-dir", self.state_dir, "--control", self.control_path,
                     "--record", self.record_path, "--exit-on-stdin-close", *(["--demo"] if demo else []),
                     *extra_args]
        self.process = None
        self.start()

    def start(self):
        self.process = subprocess.Popen(self.args, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
        # The control socket is the last thing it opens: once it answers, all is ready.
        for _ in range(200):
            try:
                self.command({"cmd": "ping"})
                return
            except OSError:
                if self.process.poll() is not None:
                    raise RuntimeError("the stand-in agent did not start")
                import time
                time.sleep(0.05)
        raise RuntimeError("the stand-in agent's control channel never opened")

    def command(self, command):
        with socket.socket(socket.AF_UNIX) as s:
            s.connect(self.control_path)
            s.sendall((json.dumps(command) + "\n").encode())
            data = b""
            while not data.endswith(b"\n"):
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
        answer = json.loads(data)
        return answer

    def reply(self, op, reply, **options):
        return self.command({"cmd": "reply", "op": op, "reply": reply, **options})

    def send(self, line):
        return self.command({"cmd": "send", "line": line})

    def wait(self, timeout_ms=10000, **condition):
        answer = self.command({"cmd": "wait", "timeout_ms": timeout_ms, **condition})
        if not answer.get("ok"):
            raise AssertionError(f"the stand-in agent waited in vain for {condition}: {answer}")

    def recorded(self):
        return [json.loads(line) for line in self.command({"cmd": "recorded"})["lines"]]

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process = None

    def environment(self):
        return {"OVRA_EDGE_STATE_DIR": self.state_dir}
