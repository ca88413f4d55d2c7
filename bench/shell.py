#!/usr/bin/env python3
"""What the signed-in shell costs as conversations grow, measured in the real window
(through the stand-in agent's bridge to a stand-in Ovra server seeded with long
conversations), plus the size of what the shell's page loads before it first paints.

    python3 bench/shell.py            # re-runs itself under Xvfb when there is no display

The app and the stand-in agent come from OVRA_APP and OVRA_STUB_AGENT; without them both
are built optimised into build/bench-bridge first (as bench/bridge.py does). Prints each
figure beside its target, then one JSON line.

Figures:
- open: click on a conversation's row to the first frame after its feed shows a row, for
  10,000 messages against 50 (median of 5 alternating runs each); target at most 1.2x.
- stream: 2,000 chunks at 100 a second into a conversation with 1,000 loaded messages
  against an empty one: the median time from a chunk's arrival at the page's socket to the
  next frame, target at most 1.2x, and the longest gap between frames, target at most 50 ms.
- scroll: the feed's DOM nodes after scrolling up through 2,000 messages against those at
  open; target at most 1.5x.
- first paint bytes: the script and style the shell's page loads before it draws (its
  entry and the chunks it imports statically, from a production build), compressed with
  gzip; target at most 350 KiB, with the diagram, highlighting and terminal code outside it.
"""
import gzip
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
UI = os.path.join(ROOT, "ui")
sys.path.insert(0, os.path.join(ROOT, "tests", "gui"))


def build_if_needed():
    if os.environ.get("OVRA_APP") and os.environ.get("OVRA_STUB_AGENT"):
        return
    build = os.path.join(ROOT, "build", "bench-bridge")
    subprocess.run(["cmake", "-G", "Ninja", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                    "-DOVRA_TESTS=OFF", "-DOVRA_AUTOMATION=ON"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["ninja", "-C", build, "ovra-desktop", "stub-agent"], check=True, stdout=subprocess.DEVNULL)
    os.environ.setdefault("OVRA_APP", os.path.join(build, "ovra-desktop"))
    os.environ.setdefault("OVRA_STUB_AGENT", os.path.join(build, "tools", "stub-agent", "stub-agent"))


if not os.environ.get("OVRA_BENCH_NESTED"):
    build_if_needed()

if not os.environ.get("DISPLAY") and not os.environ.get("OVRA_BENCH_NESTED"):
    os.environ["OVRA_BENCH_NESTED"] = "1"
    os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "dbus-run-session", "--",
                           sys.executable, *sys.argv])

from stub import StubAgent  # noqa: E402
from webdriver import app_session, in_window_view  # noqa: E402

DEMO_API_KEY = "ovra-demo-key"
RUNS = 5
CHUNKS, CHUNK_INTERVAL_MS = 2000, 10


class BenchServer:
    """The stand-in server seeded with the benchmark's conversations (bench/shellBenchServer.ts)."""

    def __init__(self):
        loader = "file://" + os.path.join(UI, "node_modules", "tsx", "dist", "loader.mjs")
        self.process = subprocess.Popen(["node", "--import", loader, os.path.join(ROOT, "bench", "shellBenchServer.ts")],
                                        cwd=UI, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        where = json.loads(self.process.stdout.readline())
        self.url, self.control = where["origin"], where["control"]

    def call(self, method, path, body=None):
        import urllib.request
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.control + path, data=data, method=method)
        with urllib.request.urlopen(request, timeout=30) as response:
            return json.loads(response.read())

    def stop(self):
        self.process.stdin.close()
        self.process.wait(10)


def build_view():
    return in_window_view("shell")


# Records when each streamed chunk reaches the page's socket, and every frame.
PROBE = r"""
window.__arrivals = [];
window.__frames = [];
// The bridged socket delivers its messages with dispatchEvent, whatever object the
// transport hands out, so the arrival is taken there.
const dispatch = EventTarget.prototype.dispatchEvent;
EventTarget.prototype.dispatchEvent = function (event) {
  if (event.type === 'message' && typeof event.data === 'string' && event.data.includes('content_delta')) {
    window.__arrivals.push(performance.now());
  }
  return dispatch.call(this, event);
};
const frame = () => { window.__frames.push(performance.now()); requestAnimationFrame(frame); };
requestAnimationFrame(frame);
"""

OPEN_ROW = r"""
const id = arguments[0];
const start = performance.now();
document.querySelector(`.shell-row[data-row="${id}"]`).click();
const check = () => {
  const target = document.querySelector(`.shell-target[data-conversation="${id}"]`);
  // The feed's first row, or for an empty conversation its loaded history.
  if (target && (target.querySelector('[data-item-index], [data-index]') || target.dataset.historyLoaded === 'true')) {
    requestAnimationFrame(() => done(performance.now() - start));
  } else {
    requestAnimationFrame(check);
  }
};
check();
"""


def open_conversation(s, session_id):
    elapsed = s.execute_async(OPEN_ROW, session_id, timeout=60)
    s.wait_for(f"return document.querySelector('.shell-target[data-conversation={session_id}][data-history-loaded=true]') !== null", timeout=60)
    return elapsed


def close_conversation(s):
    s.execute("history.back();")
    s.wait_for("return document.querySelector('.shell-frame[data-target=\"\"]') !== null", timeout=30)


def measure_open(s):
    times = {"bench-50": [], "bench-10k": []}
    for _ in range(RUNS):
        for session in times:
            times[session].append(open_conversation(s, session))
            close_conversation(s)
    return statistics.median(times["bench-10k"]), statistics.median(times["bench-50"])


def send(s, text):
    s.execute("""
        const box = document.querySelector('.shell-composer__input');
        Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, arguments[0]);
        box.dispatchEvent(new Event('input', {bubbles: true}));
    """, text)
    s.wait_for("return !document.querySelector('.shell-composer__send').disabled")
    s.execute("document.querySelector('.shell-composer__send').click();")


def measure_stream(s, server, session_id):
    chunks = [{"type": "content_start"}]
    chunks += [{"type": "content_delta", "content": f"w{i} ", "delay_ms": CHUNK_INTERVAL_MS} for i in range(CHUNKS)]
    chunks.append({"type": "complete", "metadata": {}})
    server.call("POST", "/turn", {"session_id": session_id, "chunks": chunks})
    open_conversation(s, session_id)
    s.execute("window.__arrivals.length = 0; window.__frames.length = 0;")
    send(s, "Stream, please")
    s.wait_for(f"return window.__arrivals.length >= {CHUNKS}", timeout=120)
    s.wait_for("return document.querySelector('.shell-target').textContent.includes('w1999')", timeout=60)
    arrivals = s.execute("return window.__arrivals")
    frames = s.execute("return window.__frames.filter((time) => time >= window.__arrivals[0])")
    close_conversation(s)
    delays, index = [], 0
    for arrival in arrivals:
        while index < len(frames) and frames[index] <= arrival:
            index += 1
        if index < len(frames):
            delays.append(frames[index] - arrival)
    window = [time for time in frames if time <= arrivals[-1] + 100]
    gaps = [later - earlier for earlier, later in zip(window, window[1:])]
    return statistics.median(delays), max(gaps) if gaps else 0.0


COUNT_NODES = "return document.querySelector('.shell-target').getElementsByTagName('*').length"


def measure_scroll(s, server):
    open_conversation(s, "bench-2k")
    # Counted once the opened feed has drawn what fills the window.
    s.execute_async("setTimeout(done, 1000);")
    at_open = s.execute(COUNT_NODES)
    # Up to the oldest message, page after page, as a reader scrolling back would.
    for _ in range(200):
        s.execute("const scroller = document.querySelector('.shell-target [data-virtuoso-scroller], .shell-target [data-testid=virtuoso-scroller]');"
                  "if (scroller) scroller.scrollTop = 0;")
        s.execute_async("setTimeout(done, 150);")
        if s.execute("return document.querySelector('.shell-target').textContent.includes('Question 0:')"):
            break
    reached = s.execute("return document.querySelector('.shell-target').textContent.includes('Question 0:')")
    after = s.execute(COUNT_NODES)
    close_conversation(s)
    return at_open, after, reached


def first_paint_bytes():
    """The shell page's entry and its static imports in a production build, gzip-compressed."""
    out = tempfile.mkdtemp(prefix="ovra-shell-bytes-")
    try:
        script = ("import { build } from 'vite';"
                  "await build({ root: '.', configFile: 'vite.config.ts', logLevel: 'warn', build: { outDir: process.argv[1],"
                  " emptyOutDir: true, manifest: true, rolldownOptions: { input: { shell: 'e2e/shell.html' } } } });")
        subprocess.run(["node", "--input-type=module", "-e", script, out], cwd=UI, check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(out, ".vite", "manifest.json"), encoding="utf-8") as file:
            manifest = json.load(file)
        entry = next(key for key, chunk in manifest.items() if chunk.get("isEntry") and key.endswith("shell.html"))
        seen, files, pending = set(), [], [entry]
        while pending:
            key = pending.pop()
            if key in seen:
                continue
            seen.add(key)
            chunk = manifest[key]
            files.append(chunk["file"])
            files.extend(chunk.get("css", []))
            pending.extend(chunk.get("imports", []))
        total = 0
        for name in sorted(set(files)):
            with open(os.path.join(out, name), "rb") as file:
                total += len(gzip.compress(file.read(), 9))
        lazy = [chunk["file"] for key, chunk in manifest.items() if key not in seen]
        heavy_outside = all(any(re.search(word, name) for name in lazy) or not any(re.search(word, name) for name in files)
                            for word in ("mermaid", "xterm", "lowlight|highlight"))
        return total, heavy_outside
    finally:
        shutil.rmtree(out, ignore_errors=True)


def main():
    view = build_view()
    server = BenchServer()
    agent = StubAgent(extra_args=["--upstream", server.url])
    try:
        with app_session(os.environ["OVRA_APP"], env=agent.environment()) as s:
            s.execute("localStorage.setItem('ovra_api_key', arguments[0]);", DEMO_API_KEY)
            s.execute(PROBE)
            s.execute(view)
            s.wait_for("return document.querySelector('.shell-frame[data-lists-loaded=true]') !== null", timeout=60)
            s.execute("document.querySelector('.shell-rail__entry[data-section=direct]').click();")
            s.wait_for("return document.querySelector('.shell-row[data-row=bench-10k]') !== null")
            open_big, open_small = measure_open(s)
            stream_full, gap_full = measure_stream(s, server, "bench-1k")
            stream_empty, gap_empty = measure_stream(s, server, "bench-empty")
            nodes_open, nodes_after, reached = measure_scroll(s, server)
    finally:
        agent.stop()
        server.stop()
    bytes_before_paint, heavy_outside = first_paint_bytes()
    figures = {
        "open_10k_ms": round(open_big, 1), "open_50_ms": round(open_small, 1), "open_ratio": round(open_big / open_small, 2),
        "stream_1k_median_ms": round(stream_full, 1), "stream_empty_median_ms": round(stream_empty, 1),
        "stream_ratio": round(stream_full / stream_empty, 2) if stream_empty else None,
        "longest_frame_gap_ms": round(max(gap_full, gap_empty), 1),
        "dom_nodes_open": nodes_open, "dom_nodes_after_scroll": nodes_after,
        "dom_ratio": round(nodes_after / nodes_open, 2), "scrolled_to_oldest": reached,
        "first_paint_kib_gzip": round(bytes_before_paint / 1024, 1), "heavy_code_lazy": heavy_outside,
    }
    print(f"open 10,000 vs 50 messages: {figures['open_10k_ms']} ms / {figures['open_50_ms']} ms = {figures['open_ratio']}x (target <= 1.2x)")
    print(f"chunk to paint, 1,000 loaded vs empty: {figures['stream_1k_median_ms']} ms / {figures['stream_empty_median_ms']} ms"
          f" = {figures['stream_ratio']}x (target <= 1.2x); longest frame gap {figures['longest_frame_gap_ms']} ms (target <= 50 ms)")
    print(f"feed DOM nodes after 2,000 messages vs at open: {nodes_after} / {nodes_open} = {figures['dom_ratio']}x (target <= 1.5x)")
    print(f"script and style before the shell's first paint: {figures['first_paint_kib_gzip']} KiB gzip (target <= 350 KiB);"
          f" diagram, highlighter and terminal loaded on use: {heavy_outside}")
    print(json.dumps(figures))


if __name__ == "__main__":
    main()
