#!/usr/bin/env python3
"""How much the bridged transport costs: the same small GET and the same 64 MiB body,
once through the real window's bridge (page -> app -> stand-in agent -> loopback server)
and once fetched directly by a plain page of the same engine (WebKitGTK's MiniBrowser,
or headless Chromium when MiniBrowser is missing) from the same loopback server.

    python3 bench/bridge.py            # re-runs itself under Xvfb when there is no display

The app and the stand-in agent come from OVRA_APP and OVRA_STUB_AGENT; without them both
are built optimised (RelWithDebInfo, with --automation) into build/bench-bridge first, as
the numbers of an unoptimised build say little. Prints the medians and the ratios, then
one JSON line.

Method: the small GET is timed in 40 batches of 10 sequential requests after 30 warm-up
requests (an engine may coarsen its clock to a millisecond), the median batch mean is the
round trip; the 64 MiB body is read through its stream reader once unmeasured, then three
times, the median is the throughput. Both pages run the very same script, only their fetch differs.
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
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


# Built before taking a display, so a long build holds no X server.
if not os.environ.get("OVRA_BENCH_NESTED"):
    build_if_needed()

if not os.environ.get("DISPLAY") and not os.environ.get("OVRA_BENCH_NESTED"):
    os.environ["OVRA_BENCH_NESTED"] = "1"
    os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "dbus-run-session", "--",
                           sys.executable, *sys.argv])

import upstream as upstream_module  # noqa: E402
from stub import StubAgent  # noqa: E402
from webdriver import app_session  # noqa: E402

BIG = 64 * 1024 * 1024
BATCHES, PER_BATCH, BIG_RUNS = 40, 10, 3

# One measurement, run unchanged in both pages with their own fetch. Small requests are
# timed in batches, because an engine may coarsen its clock to a millisecond.
MEASURE = """
async function measure(fetchOnce) {
  const small = async () => { const r = await fetchOnce('/api/small'); await r.arrayBuffer(); };
  for (let i = 0; i < 30; i++) await small();
  const batches = [];
  for (let b = 0; b < %(batches)d; b++) {
    const start = performance.now();
    for (let i = 0; i < %(per_batch)d; i++) await small();
    batches.push((performance.now() - start) / %(per_batch)d);
  }
  const big = [];
  // One 64 MiB read first, unmeasured: the page's engine is still busy starting (compiling
  // its drawing's shaders, under Xvfb on the processor) for a while after it loads.
  for (let run = -1; run < %(big_runs)d; run++) {
    const start = performance.now();
    const reader = (await fetchOnce('/api/bytes?n=%(big)d')).body.getReader();
    let total = 0;
    for (;;) { const {done, value} = await reader.read(); if (done) break; total += value.length; }
    if (total !== %(big)d) throw new Error('short body: ' + total);
    if (run >= 0) big.push(performance.now() - start);
  }
  return {small_ms: batches, big_ms: big};
}
""" % {"batches": BATCHES, "per_batch": PER_BATCH, "big_runs": BIG_RUNS, "big": BIG}

PAGE = """<!doctype html><meta charset="utf-8"><title>direct</title><script>
%s
measure((path) => fetch(path)).then(
  (result) => fetch('/bench/result', {method: 'POST', body: JSON.stringify(result)}),
  (error) => fetch('/bench/result', {method: 'POST', body: JSON.stringify({error: String(error)})}));
</script>""" % MEASURE


class BenchHandler(upstream_module.Handler):
    def _route(self):
        if self.path == "/bench/page":
            return self._send(200, PAGE.encode(), "text/html; charset=utf-8")
        if self.path == "/bench/result":
            self.server.result = json.loads(self._body())
            self.server.result_ready.set()
            return self._send(204)
        return super()._route()

    do_GET = do_POST = _route


class BenchUpstream(upstream_module.Upstream):
    def __init__(self):
        self.result = None
        self.result_ready = threading.Event()
        super().__init__(BenchHandler)


def direct(server):
    minibrowser = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
    url = server.url + "/bench/page"
    if os.path.exists(minibrowser):
        engine, command = "WebKitGTK MiniBrowser", [minibrowser, url]
    elif shutil.which("chromium"):
        profile = tempfile.mkdtemp(prefix="ovra-bench-chromium-")
        engine, command = "headless Chromium", ["chromium", "--headless=new", "--no-sandbox", "--disable-gpu",
                                                f"--user-data-dir={profile}", url]
    else:
        raise SystemExit("bench: neither MiniBrowser nor chromium is installed")
    browser = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if not server.result_ready.wait(300):
            raise SystemExit("bench: the direct page never reported")
    finally:
        browser.terminate()
        try:
            browser.wait(10)
        except subprocess.TimeoutExpired:
            browser.kill()
    if "error" in server.result:
        raise SystemExit("bench: the direct page failed: " + server.result["error"])
    return engine, server.result


def bridged(server):
    app = os.environ["OVRA_APP"]
    agent = StubAgent(extra_args=["--upstream", server.url])
    try:
        with app_session(app, env=agent.environment()) as session:
            deadline = time.monotonic() + 20
            while not session.execute_async(
                    "window.__OVRA_IPC__.invoke('edge_connected', {}).then(done, () => done(false));"):
                if time.monotonic() > deadline:
                    raise SystemExit("bench: the app never connected to the stand-in agent")
                time.sleep(0.1)
            script = MEASURE + """
measure((path) => window.__OVRA_TRANSPORT__.fetch(path)).then(done, (e) => done({error: String(e)}));"""
            result = session.execute_async(script, timeout=300)
    finally:
        agent.stop()
    if "error" in result:
        raise SystemExit("bench: the bridged run failed: " + result["error"])
    return result


def main():
    server = BenchUpstream()
    try:
        engine, plain = direct(server)
        through = bridged(server)
    finally:
        server.stop()
    mib = BIG / (1024 * 1024)
    report = {
        "direct_engine": engine,
        "small_get_median_ms": {"bridged": statistics.median(through["small_ms"]),
                                "direct": statistics.median(plain["small_ms"])},
        "big_body_mib_per_s": {"bridged": mib / (statistics.median(through["big_ms"]) / 1000),
                               "direct": mib / (statistics.median(plain["big_ms"]) / 1000)},
    }
    report["small_get_ratio"] = report["small_get_median_ms"]["bridged"] / report["small_get_median_ms"]["direct"]
    report["big_body_ratio"] = report["big_body_mib_per_s"]["bridged"] / report["big_body_mib_per_s"]["direct"]
    small, big = report["small_get_median_ms"], report["big_body_mib_per_s"]
    print(f"direct page: {engine}")
    print(f"small GET, median round trip: bridged {small['bridged']:.3f} ms, direct {small['direct']:.3f} ms "
          f"(bridged/direct {report['small_get_ratio']:.2f}; target under 2 ms bridged)")
    print(f"64 MiB body: bridged {big['bridged']:.0f} MiB/s, direct {big['direct']:.0f} MiB/s "
          f"(bridged/direct {report['big_body_ratio']:.2f}; targets at least 300 MiB/s bridged and at least 3x direct)")
    print(json.dumps(report, sort_keys=True))


if __name__ == "__main__":
    main()
