"""The WhatsApp tab and the workflow screen in the real window, reached from the shell's rail
against the stand-in server through the stand-in agent."""
import os
import unittest

from ovra_server import signed_in_app
from test_settings import choose_tab, open_settings

APP = os.environ["OVRA_APP"]


class WhatsAppAndWorkflows(unittest.TestCase):
    def test_the_whatsapp_tab_lists_the_demo_numbers_with_their_state(self):
        with signed_in_app(APP) as (_server, _agent, s):
            open_settings(s)
            # The tab shows once the server says WhatsApp is offered.
            s.wait_for("return [...document.querySelectorAll('.settings-modal__tab')].some((b) => b.textContent === 'WhatsApp')")
            choose_tab(s, "WhatsApp")
            s.wait_for("return document.querySelectorAll('.wa-card').length === 3", timeout=20)
            cards = s.execute("return [...document.querySelectorAll('.wa-card')].map((card) => "
                              "[card.querySelector('.wa-card__label').textContent, card.querySelector('.wa-card__status').textContent])")
            self.assertEqual(cards, [["Ovra line", "Connected"], ["My phone", "Not connected"], ["Front desk", "Connected"]])
            # The agent that needs setup is named, and a number that lost its link offers to link again.
            self.assertIn("Forge", s.execute("return document.querySelector('.wa-settings').textContent"))
            self.assertEqual(s.execute("return document.querySelector('.wa-card[data-account=wa-phone] .kit-button').textContent"),
                             "Link again")

    def test_a_workflow_runs_from_the_studio_and_its_run_shows_in_the_history(self):
        with signed_in_app(APP) as (server, _agent, s):
            s.wait_for("return document.querySelector('.shell-rail__entry[data-section=workflows]') !== null", timeout=30)
            s.execute("document.querySelector('.shell-rail__entry[data-section=workflows]').click();")
            s.wait_for("return document.querySelector('.wf__row[data-workflow=workflow-triage]') !== null")
            self.assertNotIn("Nothing here yet.", s.execute("return document.body.textContent"))
            s.execute("document.querySelector('.wf__row[data-workflow=workflow-triage] .wf__open').click();")
            s.click("//button[normalize-space()='Run']")
            # The history opens by itself once the run is read back.
            s.wait_for("return document.querySelectorAll('.wf__run').length === 1", timeout=20)
            self.assertEqual(s.execute("return document.querySelector('.wf__run').dataset.status"), "completed")
            s.execute("document.querySelector('.wf__run button').click();")
            s.wait_for("return document.querySelector('.wf__step-run') !== null")
            self.assertIn("Step 1", s.execute("return document.querySelector('.wf__run-body').textContent"))
            self.assertEqual([r["path"] for r in server.received()["requests"] if r["operation"] == "runWorkflow"],
                             ["/api/workflows/workflow-triage/run"])


if __name__ == "__main__":
    unittest.main()
