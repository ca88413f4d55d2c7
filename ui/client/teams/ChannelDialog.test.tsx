import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { expect, test, vi } from "vitest";
import { apiClient } from "../api/apiClient";
import { useStandInServer } from "../../tools/ovra-server/testing/standInServer";
import { ChannelDialog } from "./ChannelDialog";

const stand = useStandInServer({ clientTransport: true });
const AGENTS = [
  { id: "team-agent-harbor", name: "Harbor" },
  { id: "team-agent-quill", name: "Quill" },
  { id: "team-agent-atlas", name: "Atlas" },
];

async function openDeck() {
  const onSaved = vi.fn();
  render(<ChannelDialog api={apiClient} teamId="team-crew" channelId="team-channel-deck" agents={AGENTS} onClose={() => undefined} onSaved={onSaved} />);
  await screen.findByDisplayValue("deck");
  await stand.server.controls.call("POST", "/received/clear");
  return onSaved;
}

const toggle = (name: string) => fireEvent.click(screen.getByLabelText(new RegExp(name)));
const updates = async () => (await stand.server.controls.received()).requests.filter((request) => request.operation === "teamChannels.update");

test("an edited channel whose members were only reordered saves nothing", async () => {
  const onSaved = await openDeck();
  toggle("Harbor");
  toggle("Harbor");
  fireEvent.click(screen.getByText("Save"));
  await waitFor(() => expect(onSaved).toHaveBeenCalledWith("team-channel-deck"));
  expect(await updates()).toEqual([]);
});

test("a member change lands on the channel as it is when saved, keeping a change made meanwhile", async () => {
  const onSaved = await openDeck();
  toggle("Quill");
  // Someone else adds Atlas while the dialog is open.
  await apiClient.teamChannels.update("team-crew", "team-channel-deck", { member_agent_ids: ["team-agent-harbor", "team-agent-quill", "team-agent-atlas"] });
  fireEvent.click(screen.getByText("Save"));
  await waitFor(() => expect(onSaved).toHaveBeenCalled());
  const channel = (await apiClient.teamChannels.get("team-crew", "team-channel-deck")) as { members: string[] };
  expect(channel.members).toEqual(["team-agent-harbor", "team-agent-atlas"]);
  expect((await updates()).map((request) => request.body)).toEqual([
    { member_agent_ids: ["team-agent-harbor", "team-agent-quill", "team-agent-atlas"] },
    { member_agent_ids: ["team-agent-harbor", "team-agent-atlas"] },
  ]);
});
