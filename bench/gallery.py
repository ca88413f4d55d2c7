#!/usr/bin/env python3
"""Pictures of the real window's main screens, to look at the front end as a person sees it.

    python3 bench/gallery.py [OUT_DIR]      # default: build/gallery

It opens the app (OVRA_APP, else build/test/ovra-desktop) on the demo account through the
stand-in agent (OVRA_STUB_AGENT, else the one built beside it) and the stand-in Ovra server,
and saves one PNG per screen and size: 1280x720, 1400x900 and a narrow 760x900. Screens:
the inbox, direct, an agent's unified conversation, a channel thread, a work session, each
tab of the settings dialog (this computer first), and the first-run steps of a computer
that is not signed in. It re-runs itself under Xvfb when there is no display.
"""
import base64
import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "gui"))
SIZES = [(1280, 720), (1400, 900), (760, 900)]


def main():
    if not os.environ.get("DISPLAY"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", "dbus-run-session", "--",
                               sys.executable, *sys.argv])
    os.environ.setdefault("OVRA_APP", os.path.join(ROOT, "build", "test", "ovra-desktop"))
    os.environ.setdefault("OVRA_STUB_AGENT", os.path.join(ROOT, "build", "test", "tools", "stub-agent", "stub-agent"))
    out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "gallery"))
    os.makedirs(out, exist_ok=True)
    import dialogs
    from ovra_server import OvraServer, signed_in_app
    from test_setup import button, field
    from stub import StubAgent
    from webdriver import app_session

    def shoot(s, name):
        for width, height in SIZES:
            s.command("POST", "/window/rect", {"width": width, "height": height})
            s.wait_for("return innerWidth === %d" % width, timeout=10)
            time.sleep(0.8)
            path = os.path.join(out, f"{name}-{width}x{height}.png")
            with open(path, "wb") as file:
                file.write(base64.b64decode(s.command("GET", "/screenshot")))
            print(path)
        # Back to the wide layout, where the rail is in view for the next click.
        s.command("POST", "/window/rect", {"width": 1400, "height": 900})
        s.wait_for("return innerWidth === 1400", timeout=10)
        time.sleep(0.5)

    def click(s, script, wait=None):
        s.execute(script)
        if wait:
            s.wait_for(wait, timeout=20)
        time.sleep(1)

    app = os.environ["OVRA_APP"]
    with signed_in_app(app) as (_server, _agent, s):
        s.wait_for("return document.querySelector('.shell-frame[data-lists-loaded=true]') !== null", timeout=40)
        s.command("POST", "/window/rect", {"width": 1400, "height": 900})
        shoot(s, "inbox")
        click(s, "document.querySelector('.shell-rail__entry[data-section=direct]').click()")
        shoot(s, "direct")
        click(s, "document.querySelector('.shell-rail__agent[data-agent]').click()",
              "return document.querySelector('.shell-composer') !== null")
        shoot(s, "unified")
        click(s, "document.querySelector('.shell-rail__channel').click()", "return document.querySelector('.shell-row') !== null")
        click(s, "document.querySelector('.shell-list .shell-row')?.click()")
        shoot(s, "channel-thread")
        click(s, "document.querySelector('.shell-rail__entry[data-section=work]').click()")
        click(s, "document.querySelector('.shell-list .shell-row')?.click()")
        shoot(s, "work-session")
        click(s, "document.querySelector('.shell-rail__entry[data-section=settings]').click()",
              "return document.querySelector('.settings-modal__tab.is-active') !== null")
        labels = s.execute("return [...document.querySelectorAll('.settings-modal__tab')].map((tab) => tab.textContent)")
        for index, label in enumerate(labels):
            click(s, "document.querySelectorAll('.settings-modal__tab')[arguments[0]].click()".replace("arguments[0]", str(index)))
            shoot(s, "settings-%02d-%s" % (index, "".join(c if c.isalnum() else "-" for c in label.lower()).strip("-")))

    # A computer that is not signed in: the first-run steps.
    server = OvraServer()
    agent = StubAgent(extra_args=["--upstream", server.url, "--signed-out"], configured=True)
    try:
        with app_session(app, env=agent.environment()) as s:
            s.wait_for("return document.querySelector('.app-setup-destination') !== null", timeout=40)
            shoot(s, "first-run-1-sign-in")
            s.type_into(field("Email"), "ana@example.com")
            s.type_into(field("Password"), "right password")
            s.click(button("Sign in"))
            dialogs.allow("Sign in this computer?")
            s.wait_for("return document.querySelector('h1 + form label')?.textContent === \"This computer's name\"", timeout=30)
            shoot(s, "first-run-2-name")
            s.type_into(field("This computer's name"), "studio")
            s.click(button("Next"))
            s.wait_for("return document.body.textContent.includes('What can your agents use on this computer?')")
            shoot(s, "first-run-3-shares")
            s.click(button("Next"))
            s.element("//p[normalize-space()='All set. You can change any of this in Settings.']")
            shoot(s, "first-run-4-done")
    except Exception as error:  # the pictures taken so far are still worth keeping
        print("first-run steps:", error, file=sys.stderr)
    finally:
        agent.stop()
        server.stop()


if __name__ == "__main__":
    main()
