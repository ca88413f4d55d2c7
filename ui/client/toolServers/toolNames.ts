import type { Tool } from "./records";

// Prefixes that file systems put before every tool name; the first that fits is cut.
const PREFIXES = [
  "ONE_DRIVE_ONEDRIVE_",
  "ONE_DRIVE_",
  "GOOGLECALENDAR_",
  "GOOGLEDRIVE_",
  "SHARE_POINT_",
  "SHAREPOINT_",
  "OUTLOOK_",
  "GMAIL_",
];

const SHOUTED = /^[A-Z][A-Z0-9_]*$/;

/**
 * The name a person reads: the tool's own title, else its name, except that an
 * all-capitals name ("GOOGLEDRIVE_LIST_FILES") is turned into words ("List files").
 * A prefix is cut only when something is left after it ("GMAIL_" reads "Gmail").
 */
export function toolDisplayName(tool: Pick<Tool, "name" | "title">): string {
  if (tool.title) return tool.title;
  const name = tool.name;
  if (!SHOUTED.test(name)) return name;
  const prefix = PREFIXES.find((candidate) => name.startsWith(candidate) && name.length > candidate.length);
  const words = (prefix ? name.slice(prefix.length) : name)
    .toLowerCase()
    .split("_")
    .filter((piece) => piece !== "")
    .join(" ");
  return words === "" ? name : words.charAt(0).toUpperCase() + words.slice(1);
}

/** A tool shown under its raw name is set in the monospace style. */
export function showsRawName(tool: Pick<Tool, "name" | "title">): boolean {
  return toolDisplayName(tool) === tool.name;
}
