"""People, usage and the models tab in the real window: the shipped page, signed in against
the stand-in server through the stand-in agent, reaches them from the rail's settings."""
import os
import time
import unittest

from ovra_server import signed_in_app
from test_settings import choose_tab, open_settings

APP = os.environ["OVRA_APP"]


def texts(s, selector):
    return s.execute("return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent)", selector)


class People(unittest.TestCase):
    def test_the_models_tab_lists_the_providers_and_the_usage_tab_shows_the_meters(self):
        with signed_in_app(APP) as (_server, _agent, s):
            open_settings(s)
            # An administrator's tabs end with usage (once the server says it counts) and people.
            s.wait_for("return [...document.querySelectorAll('.settings-modal__tab')].at(-2)?.textContent === 'Usage'",
                       timeout=20)
            self.assertEqual(texts(s, ".settings-modal__tab")[-2:], ["Usage", "People"])
            choose_tab(s, "Models")
            s.wait_for("return document.querySelectorAll('.models-row[data-provider]').length >= 2", timeout=20)
            rows = texts(s, ".models-row[data-provider] .models-row__name strong")
            self.assertEqual(rows[:2], ["Cloud", "Local"])
            # Failover across the alias skips the offline node's provider, once the nodes are
            # read: the aliases may come first, numbered without them.
            positions = ".aliases__group[data-alias=fast] .aliases__position"
            s.wait_for("return document.querySelector('.aliases__group[data-alias=fast]') !== null")
            deadline = time.monotonic() + 20
            while texts(s, positions) != ["1", "–", "2"] and time.monotonic() < deadline:
                time.sleep(0.1)
            self.assertEqual(texts(s, positions), ["1", "–", "2"])

            choose_tab(s, "Usage")
            s.wait_for("return document.querySelectorAll('.usage-tab [role=progressbar]').length === 2", timeout=20)
            # Each bar is filled as far as its value: its fill's share of the bar's width.
            meters = s.execute("return [...document.querySelectorAll('.usage-tab [role=progressbar]')]"
                               ".map((m) => [m.getAttribute('aria-label'), m.getAttribute('aria-valuenow'),"
                               " Math.round(100 * m.firstElementChild.getBoundingClientRect().width"
                               " / m.getBoundingClientRect().width)])")
            self.assertEqual(meters, [["This month", "33", 33], ["Storage", "25", 25]])
            self.assertIn("1.2 of 5 GB", s.execute("return document.querySelector('.usage-tab').textContent"))

    def test_usage_off_hides_the_usage_tab(self):
        with signed_in_app(APP) as (server, _agent, s):
            server.usage(False)
            s.command("POST", "/refresh", {})
            open_settings(s)
            choose_tab(s, "Models")
            s.wait_for("return document.querySelector('.models-row[data-provider=provider-cloud]') !== null", timeout=20)
            self.assertNotIn("Usage", texts(s, ".settings-modal__tab"))
            self.assertEqual(s.execute("return document.querySelector('#prices-heading')"), None)


if __name__ == "__main__":
    unittest.main()
