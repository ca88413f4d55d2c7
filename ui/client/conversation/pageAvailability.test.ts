import { afterEach, expect, test, vi } from "vitest";
import { noteSignedInUser } from "../api/signInGeneration";
import { forgetPageAvailability, pageAvailability } from "./pageAvailability";

afterEach(forgetPageAvailability);

test("asks once per page, and a failed probe counts as off", async () => {
  const api = {
    getDmChatViewAvailability: vi.fn(async () => ({ available: true })),
    getAttachmentsAvailability: vi.fn(async () => Promise.reject(new Error("500"))),
  };
  expect(await pageAvailability(api)).toEqual({ chatView: true, attachments: false });
  expect(await pageAvailability(api)).toEqual({ chatView: true, attachments: false });
  expect(api.getDmChatViewAvailability).toHaveBeenCalledTimes(1);
});

test("a failed probe is asked again next time, and another sign-in asks both again", async () => {
  const api = {
    getDmChatViewAvailability: vi.fn(async () => ({ available: true })),
    getAttachmentsAvailability: vi.fn<() => Promise<unknown>>().mockRejectedValueOnce(new Error("502")).mockResolvedValue({ enabled: true }),
  };
  expect(await pageAvailability(api)).toEqual({ chatView: true, attachments: false });
  expect(await pageAvailability(api)).toEqual({ chatView: true, attachments: true });
  expect(await pageAvailability(api)).toEqual({ chatView: true, attachments: true });
  expect(api.getAttachmentsAvailability).toHaveBeenCalledTimes(2);
  expect(api.getDmChatViewAvailability).toHaveBeenCalledTimes(1);

  noteSignedInUser("u-1");
  noteSignedInUser("u-2");
  api.getDmChatViewAvailability.mockResolvedValue({ available: false });
  expect(await pageAvailability(api)).toEqual({ chatView: false, attachments: true });
  expect(api.getDmChatViewAvailability).toHaveBeenCalledTimes(2);
});
