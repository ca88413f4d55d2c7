import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { expect, test, vi } from "vitest";
import { deferred } from "../../testing/fakeTransport";
import { TEAMS_CHANGED } from "../shell/useShellLists";
import { NewTeamDialog } from "./NewTeamDialog";
import { jsonReply, recordingServer } from "../../testing/recordingServer";

test("Enter creates the team once: a held key and a press while it is being made do nothing, and the new team opens", async () => {
  const answer = deferred<Response>();
  const calls = recordingServer({ "POST /teams": () => answer.promise });
  const onCreated = vi.fn();
  const changed = vi.fn();
  window.addEventListener(TEAMS_CHANGED, changed);
  render(<NewTeamDialog ownerless={false} onClose={() => undefined} onCreated={onCreated} />);
  const name = screen.getByRole("textbox", { name: /Team name/ });
  expect(document.activeElement).toBe(name);
  fireEvent.keyDown(name, { key: "Enter" });
  fireEvent.change(name, { target: { value: "  Crew  " } });
  fireEvent.keyDown(name, { key: "Enter" });
  fireEvent.keyDown(name, { key: "Enter", repeat: true });
  fireEvent.keyDown(name, { key: "Enter" });
  fireEvent.click(screen.getByRole("button", { name: "Creating…" }));
  answer.resolve(jsonReply(201, { id: "team-9", name: "Crew" }));
  await waitFor(() => expect(onCreated).toHaveBeenCalledWith("team-9"));
  window.removeEventListener(TEAMS_CHANGED, changed);
  expect(calls).toEqual([{ method: "POST", path: "/teams", body: { name: "Crew" } }]);
  expect(changed).toHaveBeenCalledTimes(1);
});

test("Escape closes, but a held Escape does not close again; a refusal shows the server's words", async () => {
  recordingServer({ "POST /admin/teams": () => jsonReply(409, { detail: "A team with this name exists" }) });
  const onClose = vi.fn();
  render(<NewTeamDialog ownerless onClose={onClose} onCreated={() => undefined} />);
  const name = screen.getByRole("textbox", { name: /Team name/ });
  fireEvent.change(name, { target: { value: "Crew" } });
  fireEvent.keyDown(name, { key: "Enter" });
  expect((await screen.findByRole("alert")).textContent).toBe("A team with this name exists");
  fireEvent.keyDown(name, { key: "Escape", repeat: true });
  expect(onClose).not.toHaveBeenCalled();
  fireEvent.keyDown(name, { key: "Escape" });
  expect(onClose).toHaveBeenCalledTimes(1);
});
