#!/usr/bin/env python3
"""Start-up benchmark: the Ovra desktop app against WebKit's own MiniBrowser.

    python3 bench/startup.py [--runs N] [--app PATH] [--dist DIR] [--idle SECONDS] [--json FILE]

Both browsers come from the same WebKitGTK and show the same built front end: ours from
its embedded asset table on ovra://localhost, MiniBrowser from ui/dist served by a small
loopback HTTP server inside this process (module scripts do not load from file://). The
result is the ratio ours / MiniBrowser of the medians of two numbers; the target is at
most 1.1 for both.

Method
------
Both sides are started the same way, by WebKit's own WebKitWebDriver, with the same
environment:

* A fresh WebKitWebDriver is started in a process group of its own and waited for until
  it listens; that is not timed.
* The launch time is taken (wall clock, epoch ms) just before POST /session, which is what
  makes the driver spawn the browser with `--automation`.
* Our app loads its own page as it starts. MiniBrowser opens about:blank in automation
  mode (it ignores a URL on its command line there); it is given the window size of our
  main window (from config/app.json) and then sent to the served page with
  POST /session/{id}/url. See "Reading the numbers" for what that costs it.
* First paint is the page's own `first-contentful-paint` entry: performance.timeOrigin +
  startTime is the absolute time, taken in the web process from the same wall clock as
  the launch time. timeOrigin is when the navigation started, so it is checked to lie
  between the launch and the moment it is read; an entry is only accepted once #root has
  children, i.e. the front end has rendered. Should WebKit report no paint entry, the
  time of the next animation frame after #root has children is used instead (an upper
  bound; such runs are marked).
* The page is waited for by one asynchronous script that polls inside the page, rather
  than by repeated WebDriver round trips that would compete with the start-up itself.
* Memory is read from /proc `--idle` seconds (default 3) after first paint, with no
  WebDriver traffic in between: VmRSS summed over the browser process and all its
  descendants (WebKitWebProcess, WebKitNetworkProcess, ...). The sum of Pss is shown
  beside it, since RSS counts the shared WebKit libraries once per process.
* Both sides share one throwaway XDG_DATA_HOME / XDG_CACHE_HOME / XDG_CONFIG_HOME (and
  OVRA_EDGE_STATE_DIR) for the whole benchmark, so nothing real is touched and both start
  with the same caches. Sharing matters: Mesa's shader cache and the like live under
  XDG_CACHE_HOME, and a cold one adds some 400 ms to whichever launch meets it, which
  would measure the cache rather than the shell. The served files carry
  `Cache-Control: no-store`, so MiniBrowser's HTTP cache gains it nothing in return.
* Our app forces WebKit's shared-memory renderer on itself
  (WEBKIT_DMABUF_RENDERER_FORCE_SHM=1); MiniBrowser is given the same setting, so that
  the shells, not the renderers, are compared.
* Runs alternate between the two, the side that goes first swapping every round. One
  warm-up run of each (`--warmup`) is discarded: it fills those caches, and the first
  launch on a new session bus pays for activating the portal services.

Reading the numbers: "session" is launch to the session being up, "nav start" launch to
the page's timeOrigin, "nav→paint" the page load itself. MiniBrowser's navigation can
only start once its session is up and the size and URL commands have been answered,
while ours starts as soon as its window exists, so "first paint" (the judged number)
includes an automation detour on MiniBrowser's side only; it is partly offset by
MiniBrowser's web process being already up (for about:blank) when the navigation comes,
where ours has to be launched first. "nav→paint" compares the page load alone.

Without DISPLAY the script re-runs itself under `xvfb-run -a dbus-run-session --`; with a
display it still takes a private session bus, so an Ovra already running on the desktop
cannot take the launch over (the app is a unique GApplication).

Our app is --app PATH, else build/test/ovra-desktop, else it is built into build/bench
(front end first; if that fails because someone is mid-edit, the existing ui/dist is
embedded as it is). The build must accept --automation (-DOVRA_AUTOMATION=ON). The page
MiniBrowser gets must be the front end the app embeds: the script names of both pages are
compared and a difference is reported.

The exit status is 0 when both ratios meet the target, 2 when one does not, 1 when the
measurement itself failed.
"""
import argparse
import contextlib
import ctypes
import functools
import http.server
import json
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "gui"))
from webdriver import Session, WebDriverError, free_port  # noqa: E402

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
DIST = os.path.join(REPO, "ui", "dist")
TARGET = 1.1
UNDER_OWN_BUS = "OVRA_BENCH_PRIVATE_BUS"
REPORT_FD = "OVRA_BENCH_REPORT_FD"

# Resolves once the front end has rendered and painted; polls inside the page so that
# waiting costs the start-up no WebDriver round trips. Answers null when the document is
# not the expected one yet (our app may still be on its initial empty page).
WAIT_FOR_PAINT = """
const expected = arguments[0];
const started = Date.now();
const answer = (paint, frame) => {
  done({
    origin: performance.timeOrigin,
    paint: paint,
    frame: frame,
    now: performance.timeOrigin + performance.now(),
    scripts: [...document.scripts].map(s => s.src.split('/').pop()),
  });
};
const check = () => {
  if (!location.href.startsWith(expected)) return done(null);
  const root = document.getElementById('root');
  const rendered = root && root.children.length > 0;
  const fcp = performance.getEntriesByType('paint').find(e => e.name === 'first-contentful-paint');
  if (rendered && fcp) return answer(fcp.startTime, null);
  if (rendered && Date.now() - started > 2000) {
    return requestAnimationFrame(t => answer(null, t));
  }
  setTimeout(check, 10);
};
check();
"""


def log(*parts):
    print(*parts, file=sys.stderr, flush=True)


# ---- environment ------------------------------------------------------------------------

def reexec_if_needed(argv):
    """Takes a virtual display when there is none, and always a private session bus."""
    if os.environ.get(UNDER_OWN_BUS):
        return
    os.environ[UNDER_OWN_BUS] = "1"
    command = [sys.executable, os.path.abspath(__file__), *argv]
    if not os.environ.get("DISPLAY"):
        for tool in ("xvfb-run", "dbus-run-session"):
            if not shutil.which(tool):
                sys.exit(f"startup.py: no DISPLAY and no {tool} to make one")
        command = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "dbus-run-session", "--", *command]
    else:
        if not shutil.which("dbus-run-session"):
            sys.exit("startup.py: dbus-run-session is needed for a private session bus")
        command = ["dbus-run-session", "--", *command]
    # The session bus and the services it starts write to stdout; keep the report clean
    # by giving them stderr and handing this script's stdout over on a spare descriptor.
    report = os.dup(1)
    os.set_inheritable(report, True)
    os.dup2(2, 1)
    os.environ[REPORT_FD] = str(report)
    os.execvp(command[0], command)


def take_back_stdout():
    fd = os.environ.pop(REPORT_FD, None)
    if fd and fd.isdigit():
        with contextlib.suppress(OSError):
            sys.stdout.flush()
            os.dup2(int(fd), 1)
            os.close(int(fd))


def become_subreaper():
    """WebKit's helper processes outlive a browser that is killed; as subreaper this
    process inherits them, can see them and reaps them instead of leaving zombies."""
    with contextlib.suppress(Exception):
        ctypes.CDLL(None, use_errno=True).prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER


def reap_orphans():
    with contextlib.suppress(ChildProcessError):
        while os.waitpid(-1, os.WNOHANG)[0] > 0:
            pass


def run_step(command, cwd=None, timeout=900):
    log("+", " ".join(command))
    try:
        # Build chatter goes to stderr: stdout is kept for the report.
        step = subprocess.Popen(command, cwd=cwd, stdout=sys.stderr, stdin=subprocess.DEVNULL,
                                start_new_session=True)
    except OSError as error:
        log(f"startup.py: {error}")
        return False
    try:
        return step.wait(timeout) == 0
    except (subprocess.TimeoutExpired, KeyboardInterrupt):
        log(f"startup.py: {command[0]} took longer than {timeout} s; stopping it")
        # SIGTERM first: ninja passes it on to the commands it runs in groups of their own.
        for sig in (signal.SIGTERM, signal.SIGKILL):
            with contextlib.suppress(ProcessLookupError):
                os.killpg(step.pid, sig)
            with contextlib.suppress(subprocess.TimeoutExpired):
                step.wait(10)
                break
        return False


def resolve_app(requested):
    if requested:
        if not os.access(requested, os.X_OK):
            sys.exit(f"startup.py: {requested} is not an executable")
        return os.path.abspath(requested)
    default = os.path.join(REPO, "build", "test", "ovra-desktop")
    if os.access(default, os.X_OK):
        return default
    build = os.path.join(REPO, "build", "bench")
    binary = os.path.join(build, "ovra-desktop")
    # The front end is built here rather than by the build's own step, so that a front end
    # that does not build right now (someone mid-edit) falls back to the dist on disk
    # instead of failing the build; either way ninja need not build it again.
    if not run_step(["npm", "run", "build"], cwd=os.path.join(REPO, "ui"), timeout=600):
        log("startup.py: the front end did not build; embedding the existing ui/dist")
        if not os.path.isfile(os.path.join(DIST, "index.html")):
            sys.exit("startup.py: there is no ui/dist to embed either")
    configured = run_step(["cmake", "-G", "Ninja", "-S", REPO, "-B", build, "-DOVRA_TESTS=OFF",
                           "-DOVRA_AUTOMATION=ON", "-DOVRA_SKIP_UI_BUILD=ON", f"-DOVRA_UI_DIST={DIST}"])
    if not (configured and run_step(["ninja", "-C", build, "ovra-desktop"])):
        if os.access(binary, os.X_OK):
            log(f"startup.py: the build failed; using the existing {binary}")
        else:
            sys.exit("startup.py: could not build ovra-desktop; pass --app PATH")
    return binary


def main_window_size():
    with contextlib.suppress(Exception):
        with open(os.path.join(REPO, "config", "app.json")) as file:
            for window in json.load(file)["windows"]:
                if window.get("label") == "main":
                    return int(window["width"]), int(window["height"])
    return 1200, 800


def webkit_version():
    with contextlib.suppress(Exception):
        out = subprocess.run(["pkg-config", "--modversion", "webkit2gtk-4.1"], capture_output=True,
                             text=True, timeout=10).stdout.strip()
        if out:
            return out
    return "unknown"


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        # Our app has no cache in front of its asset table; neither may MiniBrowser.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, *args):
        pass


def serve_dist(dist):
    handler = functools.partial(QuietHandler, directory=dist)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


# ---- /proc ------------------------------------------------------------------------------

def process_table():
    """pid -> (ppid, name, state) for every process that can be read."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        with contextlib.suppress(OSError, ValueError, IndexError):
            with open(f"/proc/{entry}/stat") as file:
                stat = file.read()
            name = stat[stat.index("(") + 1:stat.rindex(")")]
            fields = stat[stat.rindex(")") + 2:].split()
            table[int(entry)] = (int(fields[1]), name, fields[0])
    return table


def descendants(root, table):
    children = {}
    for pid, (ppid, _, _) in table.items():
        children.setdefault(ppid, []).append(pid)
    found, stack = [], [root]
    while stack:
        pid = stack.pop()
        found.append(pid)
        stack.extend(children.get(pid, []))
    return found


def memory_kib(pid):
    """(VmRSS, Pss) in KiB; zeros for a process that is gone."""
    rss = pss = 0
    with contextlib.suppress(OSError, ValueError):
        with open(f"/proc/{pid}/status") as file:
            for line in file:
                if line.startswith("VmRSS:"):
                    rss = int(line.split()[1])
    with contextlib.suppress(OSError, ValueError):
        with open(f"/proc/{pid}/smaps_rollup") as file:
            for line in file:
                if line.startswith("Pss:"):
                    pss = int(line.split()[1])
    return rss, pss


def alive(pid):
    with contextlib.suppress(OSError):
        with open(f"/proc/{pid}/stat") as file:
            return file.read().rsplit(")", 1)[1].split()[0] != "Z"
    return False


# ---- one run ----------------------------------------------------------------------------

class Measurement:
    def __init__(self, side):
        self.side = side
        self.paint_ms = None          # launch -> first paint
        self.session_ms = None        # launch -> POST /session answered
        self.navigation_ms = None     # launch -> navigation start (timeOrigin)
        self.nav_to_paint_ms = None
        self.rss_kib = None
        self.pss_kib = None
        self.processes = []
        self.fallback = False
        self.scripts = []


def wait_until_listening(port, deadline):
    while True:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return
        except OSError:
            if time.monotonic() > deadline:
                raise RuntimeError("WebKitWebDriver did not start listening")
            time.sleep(0.02)


def children_of(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as file:
            return [int(child) for child in file.read().split()]
    except OSError:
        return [child for child, (ppid, _, _) in process_table().items() if ppid == pid]


def new_session(base, binary, driver, timeout=60):
    """Starts the browser through the driver; answers the session id and when it was up.

    The driver itself waits a long time for a browser that never connects, so a browser
    that exits at once (a build without --automation, say) is noticed here instead."""
    capabilities = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
        "binary": binary, "args": ["--automation"]}}}}
    request = urllib.request.Request(base + "/session", data=json.dumps(capabilities).encode(),
                                     method="POST", headers={"Content-Type": "application/json"})
    outcome = {}

    def post():
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                outcome["id"] = json.loads(response.read())["value"]["sessionId"]
                outcome["at"] = time.time() * 1000
        except urllib.error.HTTPError as error:
            outcome["error"] = "the session was refused: " + error.read().decode(errors="replace")
        except Exception as error:
            outcome["error"] = f"starting the session failed: {error}"

    thread = threading.Thread(target=post, daemon=True)
    thread.start()
    started, seen = time.monotonic(), False
    while thread.is_alive():
        thread.join(0.05)
        browsers = children_of(driver.pid)
        seen = seen or bool(browsers)
        if (seen and not browsers) or (not seen and time.monotonic() - started > 10):
            raise RuntimeError(f"{binary} exited before its automation session started "
                               "(is it built to accept --automation?)")
    if "error" in outcome:
        raise RuntimeError(outcome["error"])
    return outcome["id"], outcome["at"]


def wait_for_paint(session, expected, deadline):
    while time.monotonic() < deadline:
        try:
            value = session.execute_async(WAIT_FOR_PAINT, expected, timeout=max(1, deadline - time.monotonic()))
        except WebDriverError:
            value = None  # the document went away under the script: a navigation
        if value:
            return value
        time.sleep(0.02)
    raise RuntimeError(f"no first paint of {expected} in time")


def stop(driver, session, tracked):
    if session:
        session.close()
    with contextlib.suppress(ProcessLookupError):
        os.killpg(driver.pid, signal.SIGTERM)
    with contextlib.suppress(subprocess.TimeoutExpired):
        driver.wait(5)
    with contextlib.suppress(ProcessLookupError):
        os.killpg(driver.pid, signal.SIGKILL)
    with contextlib.suppress(subprocess.TimeoutExpired):
        driver.wait(5)
    # Anything of the browser's that left the process group goes by its own pid.
    deadline = time.monotonic() + 5
    for pid in tracked:
        if alive(pid):
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGKILL)
    while any(alive(pid) for pid in tracked) and time.monotonic() < deadline:
        reap_orphans()
        time.sleep(0.05)
    reap_orphans()
    left = [pid for pid in tracked if alive(pid)]
    if left:
        log(f"startup.py: processes still alive after the run: {left}")


def run_once(side, binary, expected, navigate_to, window_size, idle, verbose, home):
    env = dict(os.environ)
    env.update({
        "XDG_DATA_HOME": os.path.join(home, "data"),
        "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
        "OVRA_EDGE_STATE_DIR": os.path.join(home, "edge"),
        # What our app sets on itself at start; see the docstring.
        "WEBKIT_DMABUF_RENDERER_FORCE_SHM": "1",
    })
    for key in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "OVRA_EDGE_STATE_DIR"):
        os.makedirs(env[key], exist_ok=True)
    port = free_port()
    driver_log = open(os.path.join(home, "driver.log"), "w+")
    driver = subprocess.Popen(["WebKitWebDriver", f"--port={port}"], env=env, stdout=driver_log,
                              stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, start_new_session=True)
    base = f"http://127.0.0.1:{port}"
    session, tracked = None, set()
    result = Measurement(side)
    try:
        wait_until_listening(port, time.monotonic() + 20)
        launch = time.time() * 1000
        session_id, session_up = new_session(base, binary, driver)
        session = Session(base, session_id)
        result.session_ms = session_up - launch
        if navigate_to:
            session.command("POST", "/window/rect", {"width": window_size[0], "height": window_size[1]})
            session.command("POST", "/url", {"url": navigate_to})
        value = wait_for_paint(session, expected, time.monotonic() + 60)
        origin = value["origin"]
        if not (launch - 1 <= origin <= value["now"] + 1):
            raise RuntimeError(f"timeOrigin {origin:.0f} is not between the launch {launch:.0f} and now")
        if value["paint"] is None:
            result.fallback = True
            painted = origin + value["frame"]
        else:
            painted = origin + value["paint"]
        result.paint_ms = painted - launch
        result.navigation_ms = origin - launch
        result.nav_to_paint_ms = painted - origin
        result.scripts = value["scripts"]

        # Idle: nothing talks to the browser until the sample is taken.
        time.sleep(max(0.0, (painted / 1000 + idle) - time.time()))
        table = process_table()
        browsers = children_of(driver.pid)
        if len(browsers) != 1:
            raise RuntimeError(f"expected one browser under the driver, found {browsers}")
        pids = descendants(browsers[0], table)
        tracked.update(pids)
        rss = pss = 0
        for pid in pids:
            r, p = memory_kib(pid)
            rss, pss = rss + r, pss + p
            if table[pid][2] != "Z":
                result.processes.append(table[pid][1])
        result.rss_kib, result.pss_kib = rss, pss
        return result
    except Exception:
        driver_log.seek(0)
        log(driver_log.read()[-4000:])
        raise
    finally:
        # Whatever the run reached, everything under the driver now is to be stopped.
        if driver.poll() is None:
            tracked.update(descendants(driver.pid, process_table()))
            tracked.discard(driver.pid)
        stop(driver, session, tracked)
        if verbose:
            driver_log.seek(0)
            log(driver_log.read())
        driver_log.close()


# ---- report -----------------------------------------------------------------------------

def row(run, m):
    mark = " (frame)" if m.fallback else ""
    return (f"{run:>4}  {m.side:<12} {m.paint_ms:8.0f} ms{mark:<8} {m.session_ms:7.0f} {m.navigation_ms:8.0f} "
            f"{m.nav_to_paint_ms:8.0f}   {m.rss_kib / 1024:7.1f} MiB {m.pss_kib / 1024:7.1f} MiB  "
            f"{len(m.processes)}")


def main():
    parser = argparse.ArgumentParser(description="Start-up time and idle memory: Ovra vs MiniBrowser.")
    parser.add_argument("--runs", type=int, default=5, help="measured runs of each (default 5)")
    parser.add_argument("--warmup", type=int, default=1, help="discarded runs of each first (default 1)")
    parser.add_argument("--app", help="our app's binary (default build/test/ovra-desktop, else built)")
    parser.add_argument("--minibrowser", default=MINIBROWSER, help="MiniBrowser binary")
    parser.add_argument("--dist", default=DIST,
                        help="the built front end MiniBrowser is given; must be the one the app embeds "
                             "(default ui/dist)")
    parser.add_argument("--idle", type=float, default=3.0, help="seconds after first paint to read memory")
    parser.add_argument("--json", help="also write the raw results to this file")
    parser.add_argument("--verbose", action="store_true", help="show the driver's and browsers' output")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")

    # Build before taking the display, so a long build does not hold an X server.
    if not os.environ.get(UNDER_OWN_BUS):
        app = resolve_app(args.app)
        argv = list(sys.argv[1:])
        if not args.app:
            argv += ["--app", app]
        reexec_if_needed(argv)
    take_back_stdout()
    app = os.path.abspath(args.app) if args.app else resolve_app(None)
    if not os.access(args.minibrowser, os.X_OK):
        sys.exit(f"startup.py: no MiniBrowser at {args.minibrowser}")
    dist = os.path.abspath(args.dist)
    if not os.path.isfile(os.path.join(dist, "index.html")):
        sys.exit(f"startup.py: {dist} holds no built front end")
    become_subreaper()

    server = serve_dist(dist)
    served = f"http://127.0.0.1:{server.server_port}/"
    size = main_window_size()
    sides = {
        "ours": dict(binary=app, expected="ovra://localhost/", navigate_to=None),
        "MiniBrowser": dict(binary=args.minibrowser, expected=served, navigate_to=served),
    }
    print(f"Start-up benchmark, WebKitGTK {webkit_version()}: {args.runs} runs each, alternating, "
          f"{args.warmup} warm-up each discarded; memory {args.idle:g} s after first paint")
    print(f"  ours:        {app}")
    print(f"  MiniBrowser: {args.minibrowser} (window {size[0]}x{size[1]}, page {served} from {dist})")
    print()
    print(f"{'run':>4}  {'side':<12} {'first paint':>19} {'session':>7} {'nav start':>8} {'nav→paint':>8}   "
          f"{'idle RSS':>11} {'idle PSS':>11}  procs")

    results = {"ours": [], "MiniBrowser": []}
    home = tempfile.mkdtemp(prefix="ovra-bench-")
    try:
        for run in range(-args.warmup + 1, args.runs + 1):
            # Which side goes first swaps every round, so neither always meets the machine
            # just after the other has exited.
            order = list(sides.items()) if run % 2 else list(sides.items())[::-1]
            for side, options in order:
                m = run_once(side, options["binary"], options["expected"], options["navigate_to"], size,
                             args.idle, args.verbose, home)
                label = str(run) if run > 0 else "w"
                print(row(label, m), flush=True)
                if run > 0:
                    results[side].append(m)
    except KeyboardInterrupt:
        sys.exit(130)
    except Exception as error:
        sys.exit(f"startup.py: the run failed: {error}")
    finally:
        server.shutdown()
        shutil.rmtree(home, ignore_errors=True)

    ours_scripts, theirs_scripts = results["ours"][0].scripts, results["MiniBrowser"][0].scripts
    if sorted(ours_scripts) != sorted(theirs_scripts):
        print(f"\nwarning: the app embeds {ours_scripts} but {dist} holds {theirs_scripts}: the two "
              f"sides showed different front ends (rebuild the app, or pass --dist)")

    def median(side, field):
        return statistics.median(getattr(m, field) for m in results[side])

    print()
    print(f"{'median':<24} {'ours':>10} {'MiniBrowser':>12} {'ratio':>7}   target ≤ {TARGET}")
    verdicts = []
    for title, field, scale, unit in (("first paint", "paint_ms", 1, "ms"), ("idle RSS", "rss_kib", 1024, "MiB"),
                                      ("  idle PSS (info)", "pss_kib", 1024, "MiB"),
                                      ("  session (info)", "session_ms", 1, "ms"),
                                      ("  nav start (info)", "navigation_ms", 1, "ms"),
                                      ("  nav→paint (info)", "nav_to_paint_ms", 1, "ms")):
        ours, theirs = median("ours", field) / scale, median("MiniBrowser", field) / scale
        ratio = ours / theirs if theirs else float("inf")
        judged = not title.startswith(" ")
        verdict = ("ok" if ratio <= TARGET else "over") if judged else ""
        if judged:
            verdicts.append(ratio <= TARGET)
        print(f"{title + ' (' + unit + ')':<24} {ours:10.1f} {theirs:12.1f} {ratio:6.2f}x   {verdict}")
    print(f"\nprocesses (ours):        {', '.join(results['ours'][-1].processes)}")
    print(f"processes (MiniBrowser): {', '.join(results['MiniBrowser'][-1].processes)}")

    if args.json:
        with open(args.json, "w") as file:
            json.dump({side: [vars(m) for m in runs] for side, runs in results.items()}, file, indent=2)
    return 0 if all(verdicts) else 2


if __name__ == "__main__":
    sys.exit(main())
