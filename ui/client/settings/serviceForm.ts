export const SERVICE_KINDS = [
  ["stt", "Dictation"],
  ["tts", "Speech"],
  ["search", "Web search"],
] as const;

export type ServiceKind = (typeof SERVICE_KINDS)[number][0];

/** Vendors the server runs itself; only administrators may set them up. */
const BUILT_IN_VENDORS = ["ovra-voice-stt", "ovra-voice-tts"];

export function vendorOffered(adapterId: string, isAdmin: boolean): boolean {
  return isAdmin || !BUILT_IN_VENDORS.includes(adapterId);
}

/** A field's placeholder: the first "e.g. " example of its hint, up to the next ")" or ";". */
export function hintExample(hint: unknown): string {
  if (typeof hint !== "string") return "";
  const at = hint.indexOf("e.g. ");
  if (at < 0) return "";
  return hint
    .slice(at + 5)
    .split(/[);]/)[0]!
    .trim();
}
