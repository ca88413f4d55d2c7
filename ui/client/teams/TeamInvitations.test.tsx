import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { expect, test } from "vitest";
import { TeamInvitations } from "./TeamInvitations";
import { jsonReply, recordingServer } from "../../testing/recordingServer";

const pending = { id: "inv-rosa", kind: "phone", address: "+525512345678", display_name: "Rosa", status: "pending", created_at: "2026-03-01T10:00:00Z", expires_at: "2026-03-08T10:00:00Z", used_at: null, can_copy: true };
const INVITES = "GET /teams/t1/invites";

test("a number already invited offers to resend that invitation, and the resent one opens the share dialog with WhatsApp's exact address", async () => {
  const calls = recordingServer({
    [INVITES]: { invites: [pending] },
    "POST /teams/t1/invites": () => jsonReply(409, { detail: "This person already has a pending invitation.", code: "teams.invite.already_pending" }),
    "POST /teams/t1/invites/inv-rosa/resend": { invite: pending, link: "https://ovra.example.com/join/x", message: "Hola Rosa & co #1?\nÚnete: https://ovra.example.com/join/x" },
  });
  render(<TeamInvitations teamId="t1" teamName="Crew" />);
  expect((await screen.findByText("Rosa")).closest("li")?.textContent).toContain("+52 55 1234 5678");
  fireEvent.click(screen.getByRole("radio", { name: "WhatsApp" }));
  fireEvent.change(screen.getByRole("textbox", { name: /Their WhatsApp number/ }), { target: { value: "+52 1 (55) 1234-5678" } });
  fireEvent.click(screen.getByRole("button", { name: "Create invite" }));
  fireEvent.click(await screen.findByRole("button", { name: "Resend that invite" }));
  const share = await screen.findByRole("dialog", { name: "Send Rosa their invite" });
  const whatsapp = within(share).getByRole("link", { name: "Share by WhatsApp" });
  expect([whatsapp.getAttribute("href"), whatsapp.getAttribute("target"), whatsapp.getAttribute("rel")]).toEqual([
    "https://wa.me/525512345678?text=Hola%20Rosa%20%26%20co%20%231%3F%0A%C3%9Anete%3A%20https%3A%2F%2Fovra.example.com%2Fjoin%2Fx",
    "_blank",
    "noopener noreferrer",
  ]);
  expect(within(share).getByRole("link", { name: "Send by email" }).getAttribute("href")).toBe(
    "mailto:?subject=Invitation%20to%20Crew&body=Hola%20Rosa%20%26%20co%20%231%3F%0D%0A%C3%9Anete%3A%20https%3A%2F%2Fovra.example.com%2Fjoin%2Fx",
  );
  expect(calls.filter((call) => call.method === "POST").map((call) => call.body)).toEqual([{ kind: "phone", address: "+52 1 (55) 1234-5678" }, undefined]);
});

test("Revoke asks first with the focus on keeping it: Escape keeps it, and only the confirming button revokes", async () => {
  const calls = recordingServer({ [INVITES]: { invites: [pending] }, "DELETE /teams/t1/invites/inv-rosa": { revoked: "inv-rosa" } });
  render(<TeamInvitations teamId="t1" teamName="Crew" />);
  fireEvent.click(await screen.findByRole("button", { name: "Revoke" }));
  const question = screen.getByRole("dialog", { name: "Revoke the invitation for Rosa?" });
  expect(document.activeElement).toBe(within(question).getByRole("button", { name: "Keep invitation" }));
  fireEvent.keyDown(document.activeElement!, { key: "Escape" });
  expect(screen.queryByRole("dialog")).toBeNull();
  fireEvent.click(screen.getByRole("button", { name: "Revoke" }));
  fireEvent.click(screen.getByRole("button", { name: "Revoke invitation" }));
  await waitFor(() => expect(calls.filter((call) => call.method === "DELETE")).toHaveLength(1));
});
