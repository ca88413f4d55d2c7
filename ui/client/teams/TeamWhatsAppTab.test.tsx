import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { expect, test } from "vitest";
import { TeamWhatsAppTab } from "./TeamWhatsAppTab";
import { jsonReply, recordingServer } from "../../testing/recordingServer";

const BASE = "/teams/t1/agents/a1/whatsapp";
const account = { account_id: "wa1", number: "+52 55 7000 1234", status: "open", who: "anyone", allowed: [], blocked: [], teammates: [] };

test("a group's switch sends its id through the path encoder, and the answer updates its row", async () => {
  const jid = "1203/63?x#@g.us";
  const calls = recordingServer({
    [`GET ${BASE}`]: { account },
    [`GET ${BASE}/groups`]: { groups: [{ jid, subject: "Support", size: 2, allowed: false, channel_id: null }] },
    [`GET ${BASE}/contacts`]: { contacts: [] },
    [`PUT ${BASE}/groups/${encodeURIComponent(jid)}`]: { jid, allowed: true, channel_id: "ch-9" },
  });
  render(<TeamWhatsAppTab teamId="t1" agentId="a1" />);
  fireEvent.click(await screen.findByRole("switch", { name: "Answer in this group" }));
  await screen.findByText(/Answered in its own external channel, “Support”/);
  expect(calls.find((call) => call.method === "PUT")).toEqual({ method: "PUT", path: `${BASE}/groups/1203%2F63%3Fx%23%40g.us`, body: { allowed: true } });
});

test("teammates who linked their phone are named from the team's members, by number alone when unknown", async () => {
  recordingServer({
    [`GET ${BASE}`]: { account: { ...account, teammates: [{ user_id: "u-marta", number: "+52 55 9000 0007" }, { user_id: "u-gone", number: "" }] } },
    [`GET ${BASE}/groups`]: { groups: [] },
    [`GET ${BASE}/contacts`]: { contacts: [] },
    ["GET /teams/t1/members"]: { members: [{ user_id: "u-marta", name: "Marta Gil", role: "member" }] },
  });
  render(<TeamWhatsAppTab teamId="t1" agentId="a1" />);
  const teammates = await screen.findByRole("region", { name: "Teammates on WhatsApp" });
  await waitFor(() => expect(within(teammates).getAllByRole("listitem").map((item) => item.textContent)).toEqual(["Marta Gil +52 55 9000 0007", "linked"]));
});

test("without a number, linking goes through the WhatsApp link step with the team's own pairing calls", async () => {
  const calls = recordingServer({
    [`GET ${BASE}`]: { account: null },
    [`POST ${BASE}`]: { account: { ...account, account_id: "wa2", number: "", status: "unpaired" } },
    [`GET ${BASE}/pair`]: { status: "qr", qr: "ovra-link:wa2:1" },
  });
  render(<TeamWhatsAppTab teamId="t1" agentId="a1" />);
  fireEvent.click(await screen.findByRole("button", { name: "Link a number" }));
  expect(await screen.findByText("Scan with the agent’s phone")).toBeTruthy();
  await waitFor(() => expect(calls.map((call) => `${call.method} ${call.path}`)).toContain(`GET ${BASE}/pair`));
});

test.each([
  [503, "Service unavailable", true],
  [409, "Number 503 is blocked", false],
])("a %s answer (%s) hides the tab: %s", async (status, detail, hidden) => {
  recordingServer({ [`GET ${BASE}`]: () => jsonReply(status, { detail }) });
  const { container } = render(<TeamWhatsAppTab teamId="t1" agentId="a1" />);
  await waitFor(() => expect(container.textContent).not.toBe("…"));
  expect(container.textContent === "").toBe(hidden);
});
