"""The side panel in the real window, through the stand-in agent's bridge to the stand-in
Ovra server: a workspace's files list, a new folder is named in the window's own prompt,
and the thread's instructions and a process's output travel through the bridge."""
import os
import tempfile
import time
import unittest

# The page's prompt shows as a window of the page's own title, told apart from the main one.
import test_page_dialogs as page_dialogs
from ovra_server import OvraServer, app_with_server
from stub import StubAgent
from webdriver import app_session, in_window_view, remove_home

APP = os.environ["OVRA_APP"]
DEMO_API_KEY = "ovra-demo-key"


def answer_prompt(title, known, text):
    """Types `text` into the page's prompt and confirms it, then waits for the prompt to go."""
    dialog = page_dialogs.new_window(title, known)
    page_dialogs.keys(dialog, "ctrl+a", text=text)
    page_dialogs.keys(dialog, "Return")
    page_dialogs.wait_closed(dialog, title)


class Panel(unittest.TestCase):
    def test_files_a_folder_from_the_window_prompt_instructions_and_process_output(self):
        view = in_window_view("panel")
        with app_with_server(APP) as (server, _agent, s):
            s.execute("localStorage.setItem('ovra_api_key', arguments[0]);", DEMO_API_KEY)
            title = s.execute("return document.title")
            known = page_dialogs.visible_windows(title)
            s.execute(view)
            s.wait_for("return document.querySelector('.files__row[data-path=\"README.md\"]') !== null", timeout=30)

            # Clicked from a timer, so the automation's own call returns while the prompt waits.
            s.execute("setTimeout(() => document.querySelector('.files__new-folder').click(), 0);")
            answer_prompt(title, known, "docs")
            s.wait_for("return document.querySelector('.files__row[data-path=\"docs\"]') !== null", timeout=20)

            s.execute("document.querySelector('.side-panel__tab[data-tab=\"context\"]').click();")
            s.wait_for("return document.querySelector('.panel-context__instructions') !== null")
            s.execute("""
                const box = document.querySelector('.panel-context__instructions');
                Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, 'Lint before pushing.');
                box.dispatchEvent(new Event('input', {bubbles: true}));
            """)
            s.execute("document.querySelector('.panel-context__save').click();")
            s.wait_for("return document.querySelector('.panel-context__save').textContent === 'Saved'", timeout=20)

            s.execute("document.querySelector('.side-panel__tab[data-tab=\"processes\"]').click();")
            s.wait_for("return document.querySelector('.processes__row[data-process=\"process-dev\"] .processes__output-toggle') !== null",
                       timeout=20)
            s.execute("document.querySelector('.processes__row[data-process=\"process-dev\"] .processes__output-toggle').click();")
            s.wait_for("const out = document.querySelector('.processes__output');"
                       "return out !== null && out.textContent.includes('ready in 312 ms')", timeout=20)

            requests = server.received()["requests"]
            made = [r for r in requests if r["path"] == "/api/sessions/session-build/workspace/dir" and r["method"] == "POST"]
            self.assertEqual([r["body"] for r in made], [{"path": "docs"}])
            saved = [r for r in requests if r["path"] == "/api/sessions/session-build/context" and r["method"] == "PUT"]
            self.assertEqual(saved[-1]["body"], {"instructions": "Lint before pushing.", "files": ["README.md"]})


class Download(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="ovra-panel-download-")
        self.addCleanup(remove_home, self.home)
        self.downloads = os.path.join(self.home, "Downloads here")
        os.makedirs(os.path.join(self.home, "config"))
        with open(os.path.join(self.home, "config", "user-dirs.dirs"), "w", encoding="utf-8") as dirs:
            dirs.write(f'XDG_DOWNLOAD_DIR="{self.downloads}"\n')
        os.makedirs(self.downloads)

    def test_a_file_downloaded_from_the_viewer_lands_in_the_download_folder(self):
        view = in_window_view("panel")
        server = OvraServer()
        agent = StubAgent(extra_args=["--upstream", server.url])
        try:
            with app_session(APP, env={**agent.environment(), "HOME": self.home}, home=self.home) as s:
                s.wait_for("return typeof window.__OVRA_TRANSPORT__ === 'object'", timeout=20)
                s.execute("localStorage.setItem('ovra_api_key', arguments[0]);", DEMO_API_KEY)
                s.execute(view)
                s.wait_for("return document.querySelector('.files__row[data-path=\"README.md\"]') !== null", timeout=30)
                s.execute("document.querySelector('.files__row[data-path=\"README.md\"] .files__entry').click();")
                s.wait_for("return document.querySelector('.file-viewer[data-path=\"README.md\"] .file-viewer__download') !== null")
                s.execute("document.querySelector('.file-viewer__download').click();")
                saved = os.path.join(self.downloads, "README.md")
                deadline = time.monotonic() + 20
                while not (os.path.exists(saved) and os.path.getsize(saved) > 0) and time.monotonic() < deadline:
                    time.sleep(0.1)
                with open(saved, encoding="utf-8") as file:
                    self.assertEqual(file.read(), "# Demo project\n\nA tiny project the Forge agent works on.\n")
            asked = [r for r in server.received()["requests"] if r["path"] == "/api/sessions/session-build/workspace/download"]
            self.assertEqual([r["query"] for r in asked], ["path=README.md"])
        finally:
            agent.stop()
            server.stop()


if __name__ == "__main__":
    unittest.main()
