import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { expect, test } from "vitest";
import { TeamSettingsDialog } from "./TeamSettingsDialog";
import { recordingServer } from "../../testing/recordingServer";

const ana = { user_id: "u-ana", name: "Ana", role: "owner", manages: [] };
const luis = { user_id: "u-luis", name: "Luis", role: "member", manages: [] };

test("an administrator's direct add and a removal read the members again once, and the people who can sign in only once", async () => {
  let members = [ana];
  const calls = recordingServer({
    "GET /teams": { teams: [{ id: "t1", name: "Crew", my_role: "admin", owner_user_id: "u-ana" }] },
    "GET /teams/t1/members": () => ({ members }),
    "GET /admin/users": { users: [{ id: "u-ana", display_name: "Ana" }, { id: "u-luis", display_name: "Luis" }, { id: "u-off", display_name: "Off", disabled: true }] },
    "POST /admin/teams/t1/members": () => {
      members = [ana, luis];
      return { added: "u-luis" };
    },
    "DELETE /teams/t1/members/u-luis": () => {
      members = [ana];
      return { removed: "u-luis" };
    },
  });
  const reads = (path: string) => calls.filter((call) => call.method === "GET" && call.path === path).length;
  render(<TeamSettingsDialog teamId="t1" me="u-admin" isAdmin onClose={() => undefined} onOpenAgent={() => undefined} />);

  // Members and the disabled are not offered.
  const choose = await screen.findByRole("combobox", { name: "Choose a person" });
  expect([...choose.querySelectorAll("option")].map((option) => option.textContent)).toEqual(["Choose a person", "Luis"]);
  fireEvent.change(choose, { target: { value: "u-luis" } });
  fireEvent.click(screen.getByRole("button", { name: "Add" }));
  await screen.findByText("There’s nobody else to add.");
  await waitFor(() => expect(reads("/teams/t1/members")).toBe(2));

  fireEvent.click(screen.getByRole("button", { name: "Remove Luis" }));
  const question = screen.getAllByRole("dialog").at(-1)!;
  fireEvent.click(within(question).getByRole("button", { name: "Remove Luis" }));
  await screen.findByRole("combobox", { name: "Choose a person" });
  await waitFor(() => expect(reads("/teams/t1/members")).toBe(3));
  expect([reads("/teams/t1/members"), reads("/admin/users")]).toEqual([3, 1]);
});
