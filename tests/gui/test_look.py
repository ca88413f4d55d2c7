"""The front end's own look in the real window: its fonts load from the app origin under
the application's policy, for every script the subsets cover."""
import os
import unittest

from webdriver import app_session

APP = os.environ["OVRA_APP"]

SAMPLES = {"cyrillic": "Привет, мир", "greek": "Καλημέρα κόσμε", "vietnamese": "Xin chào thế giới ạ",
           "latin": "Hello, world"}


class Look(unittest.TestCase):
    def test_fonts_load_for_each_script_without_a_policy_violation(self):
        with app_session(APP) as s:
            outcome = s.execute_async("""
                const samples = arguments[0];
                const violations = [];
                document.addEventListener('securitypolicyviolation', e => violations.push(e.effectiveDirective));
                const families = ['JetBrains Mono', 'Cormorant Garamond'];
                const jobs = [];
                for (const family of families)
                  for (const [script, text] of Object.entries(samples))
                    jobs.push(document.fonts.load('16px "' + family + '"', text).then(
                      faces => [family, script, faces.length, faces.every(f => f.status === 'loaded')],
                      error => [family, script, 0, String(error)]));
                Promise.all(jobs).then(results => {
                  const requested = performance.getEntriesByType('resource')
                    .map(r => r.name).filter(n => /\\.woff2?$/.test(n));
                  done({results, violations, requested,
                        background: getComputedStyle(document.body).backgroundColor});
                });
            """, SAMPLES)
            for family, script, count, loaded in outcome["results"]:
                if family == "Cormorant Garamond" and script == "greek":
                    continue  # this face has no Greek subset
                self.assertGreater(count, 0, (family, script))
                self.assertIs(loaded, True, (family, script))
            self.assertEqual(outcome["violations"], [])
            # Whatever font files were fetched came from the app origin itself.
            self.assertTrue(all(name.startswith("ovra://localhost/assets/") for name in outcome["requested"]),
                            outcome["requested"])
            self.assertEqual(outcome["background"], "rgb(10, 14, 20)")


if __name__ == "__main__":
    unittest.main()
