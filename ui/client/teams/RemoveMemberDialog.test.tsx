import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { expect, test, vi } from "vitest";
import { RemoveMemberDialog } from "./RemoveMemberDialog";
import type { TeamMember } from "./teamData";
import { jsonReply, recordingServer } from "../../testing/recordingServer";

const member = (userId: string, name: string, manages: TeamMember["manages"] = []): TeamMember => ({ userId, name, displayName: "", email: "", role: "member", joinedAt: "", manages });
const ana = { ...member("u-ana", "Ana"), role: "owner" };
const marta = member("u-marta", "Marta", [{ agentId: "a-atlas", name: "Atlas" }]);
const luis = member("u-luis", "Luis");
const removeButton = () => screen.getByRole("button", { name: "Remove Marta" });

test("each agent the member manages needs its new manager, and a refusal naming more agents asks again and sends them all", async () => {
  const calls = recordingServer({
    "DELETE /teams/t1/members/u-marta": (_call: unknown, times: number) =>
      times === 1
        ? jsonReply(409, { detail: "Pick who manages their agents first", code: "teams.needs_manager", needs_manager: [{ agent_id: "a-atlas", name: "Atlas" }, { agent_id: "a-nova", name: "Nova" }] })
        : { removed: "u-marta" },
  });
  const onRemoved = vi.fn();
  const onReload = vi.fn();
  render(<RemoveMemberDialog teamId="t1" member={marta} members={[ana, marta, luis]} me="u-ana" onClose={() => undefined} onRemoved={onRemoved} onReload={onReload} />);
  expect(removeButton()).toHaveProperty("disabled", true);
  // The member leaving is not among the choices; the person choosing is marked.
  const atlas = screen.getByRole("combobox", { name: "Atlas" });
  expect([...atlas.querySelectorAll("option")].map((option) => option.textContent)).toEqual(["Choose a person", "Ana (you)", "Luis"]);
  fireEvent.change(atlas, { target: { value: "u-luis" } });
  fireEvent.click(removeButton());

  await screen.findByRole("combobox", { name: "Nova" });
  expect(screen.getByRole("alert").textContent).toBe("Pick who manages their agents first");
  expect(onReload).toHaveBeenCalled();
  expect(removeButton()).toHaveProperty("disabled", true);
  fireEvent.change(screen.getByRole("combobox", { name: "Nova" }), { target: { value: "u-ana" } });
  fireEvent.click(removeButton());

  await waitFor(() => expect(onRemoved).toHaveBeenCalled());
  expect(calls.map((call) => [call.method, call.body])).toEqual([
    ["DELETE", { new_manager_for: { "a-atlas": "u-luis" } }],
    ["DELETE", { new_manager_for: { "a-atlas": "u-luis", "a-nova": "u-ana" } }],
  ]);
});

test("a member who manages nothing is removed at once, and a plain failure says so without asking for managers", async () => {
  recordingServer({ "DELETE /teams/t1/members/u-luis": () => jsonReply(500, {}) });
  render(<RemoveMemberDialog teamId="t1" member={luis} members={[ana, luis]} me="u-ana" onClose={() => undefined} onRemoved={() => undefined} onReload={() => undefined} />);
  expect(screen.queryByRole("combobox")).toBeNull();
  fireEvent.click(screen.getByRole("button", { name: "Remove Luis" }));
  expect((await screen.findByRole("alert")).textContent).toBe("Couldn’t remove them. Try again.");
  expect(screen.queryByRole("combobox")).toBeNull();
});
