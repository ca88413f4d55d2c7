"""The window's microphone: the app's own page captures it through Web Audio and the
"pcm-capture" worklet at 16 kHz (WebKit's mock capture devices stand in for a sound card
in automation builds), and a canvas page framed the way the canvas pane frames it is
refused."""
import os
import shutil
import tempfile
import time
import unittest

from ovra_server import app_with_server
from stub import StubAgent
from webdriver import app_session, in_window_view

APP = os.environ["OVRA_APP"]
CANVAS_DIR = tempfile.mkdtemp(prefix="ovra-canvas-", dir="/tmp")
os.environ["OVRA_STUB_CANVAS_DIR"] = CANVAS_DIR

CAPTURE = """
(async () => {
  const stream = await navigator.mediaDevices.getUserMedia({audio: true});
  const context = new AudioContext({sampleRate: 16000});
  await context.audioWorklet.addModule('/pcm-worklet.js');
  const node = new AudioWorkletNode(context, 'pcm-capture');
  const chunk = new Promise(resolve => { node.port.onmessage = e => resolve(e.data); });
  context.createMediaStreamSource(stream).connect(node);
  await context.resume();
  const data = await chunk;
  const answer = {tracks: stream.getAudioTracks().length, rate: context.sampleRate,
                  type: data.type, float: data.data instanceof Float32Array, samples: data.data.length};
  stream.getTracks().forEach(t => t.stop());
  await context.close();
  return answer;
})().then(done, e => done('failed: ' + e.name));
"""

ASK = """
navigator.mediaDevices.getUserMedia({audio: true})
  .then(s => { s.getTracks().forEach(t => t.stop()); done('granted'); }, e => done(e.name));
"""


def tearDownModule():
    shutil.rmtree(CANVAS_DIR, ignore_errors=True)


class Microphone(unittest.TestCase):
    def setUp(self):
        self.agent = StubAgent()
        self.context = app_session(APP, env=self.agent.environment())
        self.session = self.context.__enter__()
        self.addCleanup(self.agent.stop)
        self.addCleanup(self.context.__exit__, None, None, None)
        self.session.wait_for("return document.readyState === 'complete'")

    def test_the_app_page_captures_the_microphone_through_the_worklet_at_16_khz(self):
        answer = self.session.execute_async(CAPTURE)
        self.assertEqual(answer, {"tracks": 1, "rate": 16000, "type": "pcm", "float": True,
                                  "samples": answer.get("samples") if isinstance(answer, dict) else None})
        self.assertGreaterEqual(answer["samples"], 1600)

    def test_a_canvas_page_asking_for_the_microphone_is_refused(self):
        # Under WebDriver, WebKit's automation session answers the top-level document's
        # requests itself, so the shell's origin rule is held by its unit table; what the
        # window shows here is that a framed canvas page never gets the microphone.
        artifact = {"kind": "site", "id": "page-mic", "version": 1, "title": "A page",
                    "content": {"key": "c0ffee", "entry": "index.html"}}
        folder = os.path.join(CANVAS_DIR, "page-mic")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "index.html"), "w") as f:
            f.write("<!doctype html><title>page</title><p id='text'>canvas</p>")
        self.agent.send({"event": "surface", "artifact": artifact})
        deadline = time.monotonic() + 10
        while self.session.execute_async(
                "window.__OVRA_IPC__.invoke('edge_artifact', {}).then(done, e => done(String(e)));") != artifact:
            self.assertLess(time.monotonic(), deadline, "the app never saw the artifact")
            time.sleep(0.1)
        url = f"ovra-canvas://kc0ffee.v1.{'page-mic'.encode().hex()}/index.html"
        # Framed as the canvas pane frames a page.
        self.assertTrue(self.session.execute_async("""
            const frame = document.createElement('iframe');
            frame.id = 'canvas';
            frame.setAttribute('sandbox', 'allow-scripts allow-forms allow-same-origin');
            frame.setAttribute('allow', 'fullscreen');
            frame.onload = () => done(true);
            frame.src = arguments[0];
            document.body.appendChild(frame);
        """, url))
        self.session.command("POST", "/frame", {"id": self.session.execute("return document.getElementById('canvas')")})
        try:
            self.assertEqual(self.session.execute("return document.getElementById('text').textContent"), "canvas")
            self.assertEqual(self.session.execute_async(ASK), "NotAllowedError")
        finally:
            self.session.command("POST", "/frame/parent", {})
        # The app page itself still may.
        self.assertEqual(self.session.execute_async(ASK), "granted")



def build_dictation():
    return in_window_view("speech")


class DictationInWindow(unittest.TestCase):
    def test_dictation_streams_the_microphone_through_the_bridge_and_gets_the_words_back(self):
        script = build_dictation()
        with app_with_server(APP) as (server, agent, session):
            session.execute("localStorage.setItem('ovra_api_key', 'ovra-demo-key');")
            session.execute(script)
            result = session.execute_async("window.dictateInWindow(1800).then(done, e => done(String(e)));",
                                           timeout=40)
            self.assertEqual(result["errors"], [])
            frames = [frame for frame in server.received()["frames"] if frame["socket"] == "transcribe"]
            ops = [frame["message"]["op"] for frame in frames
                   if isinstance(frame["message"], dict) and "op" in frame["message"]]
            self.assertEqual(ops[0], "reset")
            self.assertEqual(ops[-1], "finalize")
            audio = [frame["message"]["binary"] for frame in frames
                     if isinstance(frame["message"], dict) and "binary" in frame["message"]]
            # 16-bit samples at 16 kHz: about 1.8 s of sound, in whole samples.
            self.assertTrue(all(size % 2 == 0 for size in audio), audio)
            self.assertGreater(sum(audio), 16000 * 2)
            self.assertEqual(len(result["finals"]), 1)
            self.assertTrue(result["finals"][0].startswith("please read me"), result["finals"])


if __name__ == "__main__":
    unittest.main()
