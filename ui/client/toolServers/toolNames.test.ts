import { describe, expect, test } from "vitest";
import { showsRawName, toolDisplayName } from "./toolNames";

describe("a tool's display name", () => {
  test.each([
    ["GOOGLEDRIVE_LIST_FILES", null, "List files"],
    ["GMAIL_", null, "Gmail"],
    ["GMAIL_SEND_EMAIL", null, "Send email"],
    ["ONE_DRIVE_ONEDRIVE_UPLOAD_FILE", null, "Upload file"],
    ["ONE_DRIVE_LIST", null, "List"],
    ["SHAREPOINT__GET__SITE", null, "Get site"],
    ["CREATE_ISSUE", null, "Create issue"],
    ["create_issue", null, "create_issue"],
    ["Create_Issue", null, "Create_Issue"],
    ["_PRIVATE", null, "_PRIVATE"],
    ["GOOGLEDRIVE_LIST_FILES", "Find files", "Find files"],
  ])("%s with title %s reads %s", (name, title, shown) => {
    expect(toolDisplayName({ name, title })).toBe(shown);
  });

  test("only a name shown as it came is set as raw", () => {
    expect(showsRawName({ name: "create_issue", title: null })).toBe(true);
    expect(showsRawName({ name: "GMAIL_SEND", title: null })).toBe(false);
  });
});
