import { afterEach, describe, expect, test } from "vitest";
import { translateDesktopIn } from "../i18n/translateDesktop";
import { folderLabel, folderParts, homeForm, setHome } from "./homePaths";

afterEach(() => setHome(undefined));

describe("homeForm", () => {
  test.each([
    ["/home/u", "/home/u/src", "~/src"],
    ["/home/u", "/home/u", "~"],
    ["/home/u", "/home/u/", "~"],
    ["/home/u/", "/home/u/src/", "~/src"],
    ["/home/u", "/home/user2", "/home/user2"],
    ["/home/u", "/etc", "/etc"],
    ["C:\\Users\\Ana", "c:\\users\\ana\\Docs", "~\\Docs"],
    ["C:\\Users\\Ana", "C:\\Users\\Anabel", "C:\\Users\\Anabel"],
    ["\\\\server\\home\\ana", "\\\\SERVER\\home\\ana\\x", "~\\x"],
    [undefined, "/home/u/src", "/home/u/src"],
  ])("with the home %s, %s reads %s", (home, path, shown) => {
    setHome(home);
    expect(homeForm(path)).toBe(shown);
  });
});

describe("folderParts", () => {
  test.each([
    ["/home/u", "/home/u", { name: "u", parent: "", isHome: true }],
    ["/home/u", "/home/u/src/app/", { name: "app", parent: "~/src", isHome: false }],
    ["/home/u", "/home/u/src", { name: "src", parent: "~", isHome: false }],
    ["/home/u", "/", { name: "/", parent: "", isHome: false }],
    ["/home/u", "/srv", { name: "srv", parent: "/", isHome: false }],
    ["/home/u", "/home/user2", { name: "user2", parent: "/home", isHome: false }],
    ["/home/u", "relative", { name: "relative", parent: "", isHome: false }],
    ["C:\\Users\\Ana", "C:\\", { name: "C:", parent: "", isHome: false }],
    ["C:\\Users\\Ana", "C:\\Data", { name: "Data", parent: "C:\\", isHome: false }],
    ["C:\\Users\\Ana", "\\\\nas\\share\\team", { name: "team", parent: "\\\\nas\\share", isHome: false }],
  ])("with the home %s, %s is %j", (home, path, parts) => {
    setHome(home);
    expect(folderParts(path)).toEqual(parts);
  });

  test("the home folder is labelled as the home, others by their name", () => {
    setHome("/home/u");
    const translate = (key: string) => translateDesktopIn("en", key);
    expect(folderLabel(translate, "/home/u/")).toBe("Home folder");
    expect(folderLabel(translate, "/home/u/src")).toBe("src");
  });
});
