"""Agents in the real window: the shipped page, signed in against the stand-in server
through the stand-in agent, makes one from a demo template through the rail's agent list."""
import os
import unittest

from ovra_server import signed_in_app

APP = os.environ["OVRA_APP"]


def button(text):
    return f"//div[@role='dialog']//button[normalize-space()='{text}']"


class Agents(unittest.TestCase):
    def test_new_agent_from_the_shell_makes_one_from_a_template_and_the_rail_lists_it(self):
        with signed_in_app(APP) as (server, _agent, s):
            s.wait_for("return document.querySelector('.shell-rail__entry[data-section=agents]') !== null", timeout=30)
            s.click("//*[contains(@class,'shell-rail__entry') and @data-section='agents']")
            s.click("//button[normalize-space()='New agent']")
            s.click("//div[@role='dialog']//button[@data-template='event-planner']")
            s.click(button("Use this template"))
            s.type_into("//div[@role='dialog']//input[@data-question='city']", "Oaxaca")
            s.wait_for("return [...document.querySelectorAll('.tpl-preview mark')].some((m) => m.textContent === 'Oaxaca')")
            s.click(button("Next: name and create"))
            name = "//div[@role='dialog']//label[span[normalize-space()='Name']]/input"
            s.element(name)
            s.execute("document.evaluate(arguments[0], document, null, 9, null).singleNodeValue.select();", name)
            s.type_into(name, "Venue Finder")
            s.click(button("Create Venue Finder"))
            s.wait_for("return document.querySelector('.tpl-ready')?.textContent.includes('Venue Finder is ready')", timeout=20)
            s.wait_for("return document.querySelector('.shell-rail').textContent.includes('Venue Finder')", timeout=10)
            made = [r["body"] for r in server.received()["requests"] if r["operation"] == "createFromTemplate"]
            self.assertEqual([(m["template"], m["name"], m["fillins"]) for m in made], [("event-planner", "Venue Finder", {"city": "Oaxaca"})])
            # Its settings open from the ready view, following the template with the answer given.
            s.click(button("Open settings"))
            s.wait_for("return document.querySelector('[role=dialog][aria-label=\"Venue Finder · settings\"]')"
                       "?.textContent.includes('Follows Event planner · v1.2 by Ovra')")
            self.assertEqual(s.execute("return document.querySelector('input[data-question=city]').value"), "Oaxaca")


if __name__ == "__main__":
    unittest.main()
