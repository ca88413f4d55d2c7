import { afterEach, expect, test, vi } from "vitest";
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
