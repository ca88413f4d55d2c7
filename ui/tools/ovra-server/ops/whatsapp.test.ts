// @vitest-environment node
import { describe, expect, test } from "vitest";
import { apiClient } from "../../../client/api/apiClient";
import { useStandInServer } from "../testing/standInServer";

const stand = useStandInServer({ clientTransport: true });

describe("the stand-in's WhatsApp numbers", () => {
  test("a new number pairs with a code and walks to open only when told", async () => {
    const created = (await apiClient.whatsapp.createAccount({ label: "Spare", mode: "dedicated" })) as { account_id: string };
    const paired = await apiClient.whatsapp.pair(created.account_id);
    expect(paired).toMatchObject({ status: "qr", qr: expect.stringMatching(/^ovra-link:/) });
    const status = () => apiClient.whatsapp.status(created.account_id) as Promise<{ status: string }>;
    expect((await status()).status).toBe("qr");
    await stand.server.controls.call("POST", "/whatsapp", { status: "connecting" });
    expect((await status()).status).toBe("connecting");
    await stand.server.controls.call("POST", "/whatsapp", { status: "open" });
    expect(await status()).toMatchObject({ status: "open", owner_verified: false, linked_number: expect.any(String) });
    await stand.server.controls.call("POST", "/whatsapp", { pair_error: "already_paired" });
    await expect(apiClient.whatsapp.pair(created.account_id)).rejects.toThrow("409: already_paired");
  });

  test("a chat id with an at sign and one with a slash reach the server as one segment", async () => {
    expect(await apiClient.chats.forget("whatsapp", "wa-line", "5215511112222@s.whatsapp.net")).toEqual({ kept: 0 });
    await expect(apiClient.chats.forget("whatsapp", "wa-line", "120363041234567890@g.us/../x")).rejects.toThrow("404");
    const left = (await apiClient.chats.chatsRead("whatsapp", "wa-line")) as { chats: { chat_id: string }[] };
    expect(left.chats.map((chat) => chat.chat_id)).toEqual(["120363041234567890@g.us"]);
  });
});
