"""The shipped page fits the real window: at the sizes a laptop and a desktop give it, the
page itself never scrolls or overflows, the rail's last entry and the composer stay in
view, a very long word wraps instead of widening the page, the settings dialog opens over
the shell inside the window, and every control on screen is one of the kit's."""
import json
import os
import time
import unittest

from ovra_server import signed_in_app
from test_shell import set_text

APP = os.environ["OVRA_APP"]
SIZES = [(1280, 720), (1400, 900)]
LONG_WORD = "x" * 400

# Where the page overflows the window, or an element sticks out of it: empty when it fits.
OVERFLOW = """
const root = document.documentElement, body = document.body;
const found = [];
if (root.scrollHeight > innerHeight || root.scrollWidth > innerWidth) found.push(['page', root.scrollWidth, root.scrollHeight]);
if (body.scrollHeight > innerHeight || body.scrollWidth > innerWidth) found.push(['body', body.scrollWidth, body.scrollHeight]);
for (const selector of arguments[0]) {
  const element = document.querySelector(selector);
  if (!element) { found.push([selector, 'missing']); continue; }
  const box = element.getBoundingClientRect();
  if (box.width === 0 || box.top < 0 || box.left < 0 || box.bottom > innerHeight + 0.5 || box.right > innerWidth + 0.5)
    found.push([selector, Math.round(box.left), Math.round(box.top), Math.round(box.right), Math.round(box.bottom)]);
}
return found;
"""

# Controls on screen that do not come from the kit: the page's buttons, fields, selects and
# check boxes each carry the class of the kit part that draws them.
BYPASSING = """
const kit = /(^|\\s)kit-(button|icon-button|item|tabs__tab|menu__item|input|select__control|check__input)(\\s|$)/;
return [...document.querySelectorAll('button, input, select, textarea')]
  .filter((element) => !(element.type === 'file' || element.type === 'hidden' || element.type === 'range'))
  .filter((element) => !kit.test(element.className))
  .map((element) => element.outerHTML.slice(0, 160));
"""


class Layout(unittest.TestCase):
    def resize(self, s, width, height):
        s.command("POST", "/window/rect", {"width": width, "height": height})
        s.wait_for("return innerWidth === %d && innerHeight === %d" % (width, height), timeout=10)
        time.sleep(0.3)

    def assertFits(self, s, *selectors):
        self.assertEqual(s.execute(OVERFLOW, list(selectors)), [])

    def test_the_shell_and_the_settings_dialog_fit_the_window_at_each_size(self):
        with signed_in_app(APP) as (_server, _agent, s):
            s.wait_for("return document.querySelector('.shell-frame[data-lists-loaded=true]') !== null", timeout=40)
            # A long list in the rail: it scrolls inside itself and keeps its footer in view.
            for width, height in SIZES:
                with self.subTest(size=(width, height), screen="inbox"):
                    self.resize(s, width, height)
                    self.assertFits(s, ".shell-rail__footer > :last-child", ".shell-rail__entry[data-section=settings]")
                    self.assertEqual(s.execute(BYPASSING), [])

            s.execute("[...document.querySelectorAll('.shell-row')].find((row) => row.textContent.includes('Lisbon')).click();")
            s.wait_for("return document.querySelector('.shell-target[data-history-loaded=true] .shell-composer__input') !== null",
                       timeout=20)
            set_text(s, ".shell-composer__input", LONG_WORD)
            s.wait_for("return document.querySelector('.shell-composer__input').value.length === %d" % len(LONG_WORD))
            s.execute("document.querySelector('.shell-composer__send').click();")
            s.wait_for("return [...document.querySelectorAll('.shell-feed, .shell-target')]"
                       ".some((pane) => pane.textContent.includes(%s))" % json.dumps(LONG_WORD), timeout=20)
            for width, height in SIZES:
                with self.subTest(size=(width, height), screen="conversation"):
                    self.resize(s, width, height)
                    self.assertFits(s, ".shell-composer", ".shell-composer__send", ".shell-rail__footer > :last-child")
                    # The word breaks inside its row: the paragraph holding it is no wider
                    # than its box, and its box ends inside the main pane.
                    self.assertEqual(s.execute("""
                        const main = document.querySelector('.shell-main').getBoundingClientRect();
                        const holders = [...document.querySelectorAll('.shell-main p, .shell-main li, .shell-main div')]
                          .filter((element) => [...element.childNodes].some((node) => node.nodeType === 3 && node.data.includes(arguments[0])));
                        if (holders.length === 0) return ['no paragraph holds the word'];
                        return holders.filter((element) => element.scrollWidth > element.clientWidth + 1
                          || element.getBoundingClientRect().right > main.right + 1).map((element) => element.className);
                    """, LONG_WORD), [])
                    self.assertEqual(s.execute(BYPASSING), [])

            s.execute("document.querySelector('.shell-rail__entry[data-section=settings]').click();")
            s.wait_for("return document.querySelector('.settings-modal__tab.is-active') !== null")
            for width, height in SIZES:
                with self.subTest(size=(width, height), screen="settings"):
                    self.resize(s, width, height)
                    self.assertFits(s, ".kit-dialog-backdrop", ".settings-modal", ".settings-modal .kit-dialog__close")
                    # Over the shell: what the window shows at the dialog's centre is the dialog.
                    self.assertIs(s.execute("""
                        const dialog = document.querySelector('.settings-modal');
                        const box = dialog.getBoundingClientRect();
                        const backdrop = document.querySelector('.kit-dialog-backdrop').getBoundingClientRect();
                        return dialog.contains(document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2))
                          && backdrop.width === innerWidth && backdrop.height === innerHeight;
                    """), True)
                    self.assertEqual(s.execute(BYPASSING), [])


if __name__ == "__main__":
    unittest.main()
