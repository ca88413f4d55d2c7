#!/usr/bin/env python3
"""What the signed-in shell costs as conversations grow, measured in the real window
(through the stand-in agent's bridge to a stand-in Ovra server seeded with long
conversations), plus the size of what the shell's page loads before it first paints.

    python3 bench/shell.py [open] [stream] [reply] [scroll] [bytes]   # all five when none is named

It re-runs itself under Xvfb when there is no display. What it measures is the shipped
program: the app and the stand-in agent come from OVRA_APP and OVRA_STUB_AGENT, and
without them both are built optimised (RelWithDebInfo) into build/bench-bridge first, as
bench/bridge.py does; the shell's page is a production bundle (React's production build,
minified). It prints the app's build type and the page's bundle, each figure beside its
target, then one JSON line. Set STREAM_RUNS for more or fewer streaming runs (3).

Figures:
- open: click on a conversation's row to the first frame after its feed shows a row, for
  10,000 messages against 50 (median of 5 alternating runs each); target at most 1.2x.
- stream: 2,000 chunks at 100 a second into a conversation with 1,000 loaded messages
  against an empty one, in alternating runs, each into a conversation of its own. A
  chunk's time to paint runs from its arrival at the page's socket to the end of the
  frame callbacks of the first frame that draws its word (after which the browser lays
  out and paints); the figure is the median of the runs' medians, target at most 1.2x.
  Frame gaps come from requestAnimationFrame's timestamps, from the first chunk's arrival
  to the frame that draws the last one (the opening of the conversation is over by then):
  the longest over every run, target at most 50 ms, and the highest run's 99th
  percentile. Printed beside them: the same gaps with nothing arriving, those of the same
  words at the same pace appended to a bare paragraph over the page (no React, no
  Markdown: what laying out and painting a growing reply costs the window by itself), and
  the machine's load average; on a shared machine they say how much of a gap is the
  window's and the machine's rather than the shell's.
- reply: a Markdown reply of more than 20,000 characters (headings, paragraphs, a list, a
  table and a code block, again and again) in chunks of about a dozen characters at 100 a second into a
  1,000-message conversation, each run into a conversation of its own: chunk-to-paint in
  the reply's last tenth against its first tenth (median of the runs' ratios, target at most
  1.2x), and the 99th percentile of the frame gaps while it streams against that of the same
  chunks at the same pace appended to a bare paragraph in the same run, just before it
  (median of the runs' ratios, target at most 1.2x).
- scroll: the feed's DOM nodes after scrolling up through 2,000 messages against those at
  open; target at most 1.5x.
- first paint bytes: the script and style the shell's page loads before it draws (its
  entry and the chunks it imports statically, from a production build), compressed with
  gzip; target at most 350 KiB, with the diagram, highlighting and terminal code outside it.
"""
import bisect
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
STREAM_RUNS = int(os.environ.get("STREAM_RUNS", "3"))


class BenchServer:
    """The stand-in server seeded with the benchmark's conversations (bench/shellBenchServer.ts)."""

    def __init__(self):
        loader = "file://" + os.path.join(UI, "node_modules", "tsx", "dist", "loader.mjs")
        self.process = subprocess.Popen(["node", "--import", loader, os.path.join(ROOT, "bench", "shellBenchServer.ts")],
                                        cwd=UI, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        env={**os.environ, "STREAM_RUNS": str(STREAM_RUNS)})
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


# Records when each streamed chunk reaches the page's socket (with the number of its word),
# every frame (requestAnimationFrame's timestamp, and when the frame's callbacks began and
# ended, after which the browser lays out and paints), and every change of the last word
# the feed shows, with the frame whose callbacks made it (-1: made outside a frame's
# callbacks, so drawn by the next frame).
PROBE = r"""
window.__arrivals = [];
window.__frames = [];
window.__shown = [];
// The bridged socket delivers its messages with dispatchEvent, whatever object the
// transport hands out, so the arrival is taken there.
const dispatch = EventTarget.prototype.dispatchEvent;
EventTarget.prototype.dispatchEvent = function (event) {
  if (event.type === 'message' && typeof event.data === 'string' && event.data.includes('content_delta')) {
    const word = /w(\d+) "/.exec(event.data);
    window.__arrivals.push([performance.now(), word ? Number(word[1]) : -1]);
  }
  return dispatch.call(this, event);
};
// The streaming row's last word, or the last row's once the stored reply has replaced it.
const lastWord = () => {
  let row = document.querySelector('.shell-target [data-row-key="streaming"]');
  if (!row) {
    const rows = document.querySelectorAll('.shell-target [data-row-key]');
    row = rows[rows.length - 1];
  }
  if (!row) return -1;
  const tail = /w(\d+)\s*$/.exec(row.textContent.slice(-16));
  return tail ? Number(tail[1]) : -1;
};
let inFrame = false;
let word = -1;
const noteChanges = () => {
  const now = lastWord();
  if (now !== word) {
    word = now;
    window.__shown.push([performance.now(), now, inFrame ? window.__frames.length - 1 : -1]);
  }
};
const observer = new MutationObserver(noteChanges);
observer.observe(document.documentElement, { subtree: true, childList: true, characterData: true });
const frameEnded = () => {
  const last = window.__frames[window.__frames.length - 1];
  if (last) last[2] = performance.now();
};
const request = window.requestAnimationFrame.bind(window);
// Every other frame callback runs after this probe's (which asks for the next frame first),
// and what it changes is drawn by this frame.
window.requestAnimationFrame = (callback) => request((time) => {
  inFrame = true;
  try {
    callback(time);
  } finally {
    if (observer.takeRecords().length > 0) noteChanges();
    inFrame = false;
    frameEnded();
  }
});
const frame = (time) => {
  request(frame);
  const now = performance.now();
  window.__frames.push([time, now, now]);
};
request(frame);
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


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))] if ordered else 0.0


def word_chunks():
    return [f"w{i} " for i in range(CHUNKS)]


def reply_chunks():
    """A long Markdown reply in small chunks, each ending with its own word ("w" and its
    number), so the probe sees which chunk the feed shows last."""
    texts, word = [], 0

    def chunk(text):
        nonlocal word
        texts.append(f"{text}w{word} ")
        word += 1

    section = 0
    while sum(len(text) for text in texts) < 21000:
        chunk(f"\n\n## Part {section} ")
        for sentence in range(3):
            chunk("\n\n")
            for _ in range(30):
                chunk("and on ")
        chunk("\n\n- a point ")
        for item in range(6):
            chunk("\n- another point " if item else "more of it ")
        chunk("\n\n| name | value |\n|---|---|\n| first | ")
        for row in range(6):
            chunk(f" |\n| row {row} | ")
        chunk(" |\n\n```ts\nconst part = 1; // ")
        for line in range(8):
            chunk(f"\nconsole.log(part + {line}); // ")
        chunk("\n```\n\nAfter the code ")
        section += 1
    return texts


def measure_stream(s, server, session_id, texts=None):
    """One streamed reply: each chunk's time to the first frame that shows it, and the gaps
    between frames while the chunks arrive."""
    texts = texts or word_chunks()
    chunks = [{"type": "content_start"}]
    chunks += [{"type": "content_delta", "content": text, "delay_ms": CHUNK_INTERVAL_MS} for text in texts]
    chunks.append({"type": "complete", "metadata": {}})
    server.call("POST", "/turn", {"session_id": session_id, "chunks": chunks})
    open_conversation(s, session_id)
    # Settled first, so that the opening's own work is not counted as streaming.
    s.execute_async("setTimeout(done, 1000);")
    s.execute("window.__arrivals.length = 0; window.__frames.length = 0; window.__shown.length = 0;")
    send(s, "Stream, please")
    s.wait_for(f"return window.__arrivals.length >= {len(texts)}", timeout=120)
    s.wait_for(f"return document.querySelector('.shell-target').textContent.includes('w{len(texts) - 1}')", timeout=60)
    arrivals = s.execute("return window.__arrivals")
    frames = s.execute("return window.__frames")
    shown = s.execute("return window.__shown")
    close_conversation(s)
    starts = [frame[1] for frame in frames]
    # A chunk is painted by the frame that first draws its word (or a later one): the frame
    # whose callbacks changed the feed, or else the first frame after the change. Its time
    # is when that frame's callbacks ended and the browser went on to lay out and paint.
    delays, index = [], 0
    for arrived, word in arrivals:
        while index < len(shown) and (shown[index][1] < word or shown[index][0] < arrived):
            index += 1
        if index == len(shown):
            break
        changed, _, made_by = shown[index]
        painter = made_by if made_by >= 0 else bisect.bisect_right(starts, changed)
        if painter >= len(frames):
            break
        delays.append(frames[painter][2] - arrived)
    # Frame gaps from requestAnimationFrame's own timestamps, over the frames from the first
    # chunk's arrival to the frame that showed the last one.
    first, last = arrivals[0][0], arrivals[len(delays) - 1][0] + delays[-1]
    times = [frame[0] for frame in frames if first <= frame[1] <= last]
    gaps = [later - earlier for earlier, later in zip(times, times[1:])]
    longest, p99 = gap_figures(times)
    # Where in the stream the longest gap began, and the five longest with theirs, in seconds.
    worst = sorted(range(len(gaps)), key=lambda at: gaps[at])[-5:]
    tenth = max(1, len(delays) // 10)
    return {"median": statistics.median(delays), "longest_gap": longest, "p99_gap": p99,
            "early_median": statistics.median(delays[:tenth]), "late_median": statistics.median(delays[-tenth:]),
            "gaps_over_50": sum(1 for gap in gaps if gap > 50), "frames": len(times),
            "stream_s": round((last - first) / 1000, 2),
            "longest_gaps_at_s": [[round(gaps[at]), round((times[at] - first) / 1000, 2)] for at in reversed(worst)]}


def gap_figures(times):
    gaps = [later - earlier for earlier, later in zip(times, times[1:])]
    return (max(gaps) if gaps else 0.0), percentile(gaps, 0.99)


def measure_idle(s):
    """The frame gaps of the open conversation with nothing arriving: what the window and the
    machine give when the page has nothing to do, beside which the streaming gaps are read."""
    open_conversation(s, "bench-50")
    s.execute_async("setTimeout(done, 1000);")
    s.execute("window.__frames.length = 0;")
    s.execute_async("setTimeout(done, 5000);")
    times = s.execute("return window.__frames.map((frame) => frame[0])")
    close_conversation(s)
    return gap_figures(times)


# The same words at the same pace into a bare paragraph over the page, with no React and no
# Markdown: what laying out and painting a growing reply costs the window by itself.
BARE_STREAM = r"""
const [texts, interval] = [arguments[0], arguments[1]];
const count = texts.length;
const box = document.createElement('div');
box.style.cssText = 'position:fixed;inset:40px;overflow:auto;background:white;z-index:99999';
const paragraph = document.createElement('p');
paragraph.style.whiteSpace = 'pre-wrap';
const text = document.createTextNode('');
paragraph.append(text);
box.append(paragraph);
document.body.append(box);
window.__frames.length = 0;
let word = 0;
const timer = setInterval(() => {
  text.data += texts[word];
  box.scrollTop = box.scrollHeight;
  word += 1;
  if (word < count) return;
  clearInterval(timer);
  requestAnimationFrame(() => {
    box.remove();
    done(window.__frames.map((frame) => frame[0]));
  });
}, interval);
"""


def measure_bare_stream(s, texts=None):
    return gap_figures(s.execute_async(BARE_STREAM, texts or word_chunks(), CHUNK_INTERVAL_MS, timeout=120))


def measure_replies(s, server):
    """Each run: the reply's chunks into a bare paragraph, then streamed into a 1,000-message
    conversation of its own."""
    texts = reply_chunks()
    runs = []
    for run in range(STREAM_RUNS):
        _, bare_p99 = measure_bare_stream(s, texts)
        figures = measure_stream(s, server, f"bench-reply-{run}", texts)
        figures.update({"bare_p99_gap": bare_p99, "late_vs_early": round(figures["late_median"] / figures["early_median"], 2),
                        "p99_vs_bare": round(figures["p99_gap"] / bare_p99, 2)})
        runs.append(figures)
    return texts, runs


def measure_streams(s, server):
    """Alternating runs into a 1,000-message conversation and an empty one, each into a fresh
    conversation (a finished reply is stored)."""
    runs = {"1k": [], "empty": []}
    for run in range(STREAM_RUNS):
        for kind in runs:
            runs[kind].append(measure_stream(s, server, f"bench-{kind}-{run}"))
    return runs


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


def build_type(app):
    """The CMake build type of the app's build tree, when it has one."""
    cache = os.path.join(os.path.dirname(app), "CMakeCache.txt")
    try:
        with open(cache, encoding="utf-8") as file:
            found = re.search(r"^CMAKE_BUILD_TYPE:\w+=(.*)$", file.read(), re.M)
    except OSError:
        return "unknown"
    return found.group(1) if found and found.group(1) else "unknown"


def main():
    every_part = ["open", "stream", "reply", "scroll", "bytes"]
    parts = sys.argv[1:] or every_part
    if any(part not in every_part for part in parts):
        sys.exit(f"usage: bench/shell.py [{'] ['.join(every_part)}]")
    view = build_view()
    server = BenchServer()
    agent = StubAgent(extra_args=["--upstream", server.url])
    # A production React bundle replaces its error texts with numbered ones.
    figures = {"app_build": build_type(os.environ["OVRA_APP"]),
               "page_bundle": "production" if "Minified React error" in view else "development"}
    try:
        # The benchmark opens its conversations as sessions of their own, which the shell
        # does only while the server offers no unified conversations.
        server.call("POST", "/reply", {"operation": "getUnifiedDmsAvailability", "status": 200, "body": {"enabled": False}})
        with app_session(os.environ["OVRA_APP"], env=agent.environment()) as s:
            s.execute("localStorage.setItem('ovra_api_key', arguments[0]);", DEMO_API_KEY)
            s.execute(PROBE)
            s.execute(view)
            s.wait_for("return document.querySelector('.shell-frame[data-lists-loaded=true]') !== null", timeout=60)
            s.execute("document.querySelector('.shell-rail__entry[data-section=direct]').click();")
            s.wait_for("return document.querySelector('.shell-row[data-row=bench-10k]') !== null")
            if "open" in parts:
                open_big, open_small = measure_open(s)
                figures.update({"open_10k_ms": round(open_big, 1), "open_50_ms": round(open_small, 1),
                                "open_ratio": round(open_big / open_small, 2)})
            if "stream" in parts:
                load_before = os.getloadavg()[0]
                idle_longest, idle_p99 = measure_idle(s)
                bare_longest, bare_p99 = measure_bare_stream(s)
                runs = measure_streams(s, server)
                figures["load_average"] = [round(load_before, 1), round(os.getloadavg()[0], 1)]
                full = statistics.median(run["median"] for run in runs["1k"])
                empty = statistics.median(run["median"] for run in runs["empty"])
                every = runs["1k"] + runs["empty"]
                figures.update({
                    "stream_1k_median_ms": round(full, 1), "stream_empty_median_ms": round(empty, 1),
                    "stream_ratio": round(full / empty, 2),
                    "stream_run_ratios": [round(a["median"] / b["median"], 2) for a, b in zip(runs["1k"], runs["empty"])],
                    "longest_frame_gap_ms": round(max(run["longest_gap"] for run in every), 1),
                    "p99_frame_gap_ms": round(max(run["p99_gap"] for run in every), 1),
                    "idle_longest_frame_gap_ms": round(idle_longest, 1), "idle_p99_frame_gap_ms": round(idle_p99, 1),
                    "bare_longest_frame_gap_ms": round(bare_longest, 1), "bare_p99_frame_gap_ms": round(bare_p99, 1),
                    "stream_runs": runs,
                })
            if "reply" in parts:
                load_before = os.getloadavg()[0]
                texts, replies = measure_replies(s, server)
                figures["reply_load_average"] = [round(load_before, 1), round(os.getloadavg()[0], 1)]
                figures.update({
                    "reply_chars": sum(len(text) for text in texts), "reply_chunks": len(texts),
                    "reply_late_vs_early": statistics.median(run["late_vs_early"] for run in replies),
                    "reply_early_ms": round(statistics.median(run["early_median"] for run in replies), 1),
                    "reply_late_ms": round(statistics.median(run["late_median"] for run in replies), 1),
                    "reply_p99_vs_bare": statistics.median(run["p99_vs_bare"] for run in replies),
                    "reply_p99_ms": round(statistics.median(run["p99_gap"] for run in replies), 1),
                    "reply_bare_p99_ms": round(statistics.median(run["bare_p99_gap"] for run in replies), 1),
                    "reply_runs": replies,
                })
            if "scroll" in parts:
                nodes_open, nodes_after, reached = measure_scroll(s, server)
                figures.update({"dom_nodes_open": nodes_open, "dom_nodes_after_scroll": nodes_after,
                                "dom_ratio": round(nodes_after / nodes_open, 2), "scrolled_to_oldest": reached})
    finally:
        agent.stop()
        server.stop()
    if "bytes" in parts:
        bytes_before_paint, heavy_outside = first_paint_bytes()
        figures.update({"first_paint_kib_gzip": round(bytes_before_paint / 1024, 1), "heavy_code_lazy": heavy_outside})
    print(f"app build: {figures['app_build']}; page bundle: {figures['page_bundle']}")
    if "open" in parts:
        print(f"open 10,000 vs 50 messages: {figures['open_10k_ms']} ms / {figures['open_50_ms']} ms = {figures['open_ratio']}x (target <= 1.2x)")
    if "stream" in parts:
        print(f"chunk to paint, 1,000 loaded vs empty (median of {STREAM_RUNS} runs' medians): {figures['stream_1k_median_ms']} ms"
              f" / {figures['stream_empty_median_ms']} ms = {figures['stream_ratio']}x (target <= 1.2x; runs {figures['stream_run_ratios']})")
        print(f"frame gaps while streaming, over every run: longest {figures['longest_frame_gap_ms']} ms (target <= 50 ms),"
              f" 99th percentile {figures['p99_frame_gap_ms']} ms (the highest run's); with nothing arriving"
              f" {figures['idle_longest_frame_gap_ms']} ms and {figures['idle_p99_frame_gap_ms']} ms; the same words into a bare"
              f" paragraph {figures['bare_longest_frame_gap_ms']} ms and {figures['bare_p99_frame_gap_ms']} ms;"
              f" machine load average {figures['load_average'][0]} before, {figures['load_average'][1]} after on {os.cpu_count()} CPUs")
    if "reply" in parts:
        print(f"a {figures['reply_chars']:,}-character Markdown reply in {figures['reply_chunks']} chunks into 1,000 messages,"
              f" chunk to paint in its last tenth vs its first (median of {STREAM_RUNS} runs' ratios):"
              f" {figures['reply_late_ms']} ms / {figures['reply_early_ms']} ms, {figures['reply_late_vs_early']}x (target <= 1.2x;"
              f" runs {[run['late_vs_early'] for run in figures['reply_runs']]})")
        print(f"its 99th-percentile frame gap vs the same chunks into a bare paragraph in the same run (median of the runs' ratios):"
              f" {figures['reply_p99_ms']} ms / {figures['reply_bare_p99_ms']} ms, {figures['reply_p99_vs_bare']}x (target <= 1.2x;"
              f" runs {[run['p99_vs_bare'] for run in figures['reply_runs']]}); load average"
              f" {figures['reply_load_average'][0]} before, {figures['reply_load_average'][1]} after")
    if "scroll" in parts:
        print(f"feed DOM nodes after 2,000 messages vs at open: {figures['dom_nodes_after_scroll']} / {figures['dom_nodes_open']}"
              f" = {figures['dom_ratio']}x (target <= 1.5x)")
    if "bytes" in parts:
        print(f"script and style before the shell's first paint: {figures['first_paint_kib_gzip']} KiB gzip (target <= 350 KiB);"
              f" diagram, highlighter and terminal loaded on use: {figures['heavy_code_lazy']}")
    print(json.dumps(figures))


if __name__ == "__main__":
    main()
