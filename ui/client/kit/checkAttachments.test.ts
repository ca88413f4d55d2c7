import { expect, test } from "vitest";
import { attachmentNotice, checkAttachments, MAX_ATTACHMENT_BYTES } from "./checkAttachments";

function sized(name: string, size: number): File {
  const file = new File([], name);
  Object.defineProperty(file, "size", { value: size });
  return file;
}

const texts: Record<string, string> = {
  "conversation.attachments.tooMany": "No more than {max} attachments per message",
  "conversation.attachments.notAttached": "Not attached: {files}",
  "conversation.attachments.tooBig": "file exceeds 50MB limit",
};
const t = (key: string, values?: Record<string, string | number>) =>
  (texts[key] ?? key).replace(/\{(\w+)\}/g, (_, name: string) => String(values?.[name]));

test("ten files pass and an eleventh refuses the send", () => {
  const files = (count: number) => Array.from({ length: count }, (_, index) => sized(`f${index}`, 1));
  expect(checkAttachments(files(10))).toMatchObject({ ok: true, leftOut: [] });
  const refused = checkAttachments(files(11));
  expect(refused.ok).toBe(false);
  expect(attachmentNotice(refused, t)).toBe("No more than 10 attachments per message");
});

test("files over 50 MiB are left out with their names and the reason, the rest go", () => {
  const check = checkAttachments([
    sized("exact.bin", MAX_ATTACHMENT_BYTES),
    sized("big.mp4", MAX_ATTACHMENT_BYTES + 1),
    sized("huge.pdf", MAX_ATTACHMENT_BYTES * 3),
  ]);
  expect(check.ok && check.files.map((file) => file.name)).toEqual(["exact.bin"]);
  expect(attachmentNotice(check, t)).toBe(
    "Not attached: big.mp4 (file exceeds 50MB limit); huge.pdf (file exceeds 50MB limit)",
  );
  expect(attachmentNotice(checkAttachments([sized("a", 3)]), t)).toBeNull();
});
