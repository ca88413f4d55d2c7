"""The front end's rules for outside addresses give the same answers in the real window's
WebKit as in Node and Chromium: the shared tables (ui/testing/sameAnswers.ts) run inside
the shipped page."""
import os
import unittest

from webdriver import app_session, in_window_view

APP = os.environ["OVRA_APP"]


class SameAnswers(unittest.TestCase):
    def test_the_window_gives_the_address_rules_tabled_answers(self):
        tables = in_window_view("sameAnswers")
        with app_session(APP) as s:
            s.execute(tables)
            outcome = s.execute("const t = window.ovraSameAnswersInWindow;"
                                "return {cases: t.caseCount(), disagreements: t.disagreements()};")
        self.assertGreater(outcome["cases"], 0)
        self.assertEqual(outcome["disagreements"], [])


if __name__ == "__main__":
    unittest.main()
