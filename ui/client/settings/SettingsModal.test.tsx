import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { apiClient } from "../api/apiClient";
import { peekPendingSettingsTab, peekPendingSettingsTarget, setPendingSettingsTab, setPendingSettingsTarget } from "../connect/handOver";
import { SettingsModal } from "./SettingsModal";
import { SETTINGS_TAB_STORAGE_KEY } from "./settingsTabs";

type Spied = Record<string, ReturnType<typeof vi.fn>>;
let api: Spied;

function stub(target: object, name: string, answer: (...args: unknown[]) => unknown) {
  return vi.spyOn(target as Record<string, (...args: unknown[]) => unknown>, name).mockImplementation(answer);
}

beforeEach(() => {
  sessionStorage.clear();
  api = {
    listCredentials: stub(apiClient, "listCredentials", async () => ({
      credentials: [{ name: "github", credential_type: "bearer", service: "GitHub", metadata: {}, granted_agents: ["a1", "gone"] }],
    })),
    listProviders: stub(apiClient, "listProviders", async () => ({ providers: [] })),
    getSettings: stub(apiClient, "getSettings", async () => ({})),
    getTTSVoices: stub(apiClient, "getTTSVoices", async () => Promise.reject(new Error("no speech"))),
    listAgents: stub(apiClient, "listAgents", async () => [{ id: "a1", name: "Scout" }]),
    getMyUsage: stub(apiClient, "getMyUsage", async () => ({ enabled: false })),
    availability: stub(apiClient.whatsapp, "availability", async () => ({ enabled: false })),
    storeCredential: stub(apiClient, "storeCredential", async () => ({})),
    deleteCredential: stub(apiClient, "deleteCredential", async () => ({})),
  };
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const hostTabs = [{ id: "computer", label: "This computer", render: () => <p>computer page</p> }];

async function open(props: Partial<Parameters<typeof SettingsModal>[0]> = {}) {
  render(<SettingsModal onClose={() => {}} hostTabs={hostTabs} {...props} />);
  await act(async () => undefined);
}

const navLabels = () => [...document.querySelectorAll(".settings-modal__nav button")].map((button) => button.textContent);
const activeTab = () => document.querySelector(".settings-modal__nav [aria-current=page]")?.textContent;

describe("the tab it opens on", () => {
  test("a handed-over reconnect opens its tab, which takes it; a pending tab asks once", async () => {
    setPendingSettingsTarget({ tab: "email", connectionId: "c-mail", provider: "google" });
    await open();
    expect(activeTab()).toBe("Email");
    expect(peekPendingSettingsTarget()).toBeNull();
    cleanup();
    setPendingSettingsTab("calendar");
    await open();
    expect(activeTab()).toBe("Calendar");
    expect(peekPendingSettingsTab()).toBeNull();
  });

  test("a remembered administrator's tab is not opened, nor listed, for someone who is not one", async () => {
    sessionStorage.setItem(SETTINGS_TAB_STORAGE_KEY, "people");
    await open({ isAdmin: false });
    expect(navLabels()).not.toContain("People");
    expect(navLabels()[0]).toBe("This computer");
    expect(activeTab()).toBe("This computer");
    expect(screen.getByText("computer page")).toBeTruthy();
  });

  test("remembers the tab chosen, and an administrator gets the remembered administrator's tab", async () => {
    await open({ isAdmin: true });
    fireEvent.click(screen.getByText("People"));
    expect(sessionStorage.getItem(SETTINGS_TAB_STORAGE_KEY)).toBe("people");
    cleanup();
    await open({ isAdmin: true });
    expect(activeTab()).toBe("People");
  });

  test("a tab opened on request is remembered too, without a click", async () => {
    await open({ request: { pendingTab: "calendar" } });
    expect(activeTab()).toBe("Calendar");
    expect(sessionStorage.getItem(SETTINGS_TAB_STORAGE_KEY)).toBe("calendar");
  });

  test("a remembered WhatsApp tab that turns out not to be offered gives way to the first host tab", async () => {
    sessionStorage.setItem(SETTINGS_TAB_STORAGE_KEY, "whatsapp");
    await open();
    expect(navLabels()).not.toContain("WhatsApp");
    expect(activeTab()).toBe("This computer");
    expect(sessionStorage.getItem(SETTINGS_TAB_STORAGE_KEY)).toBe("host:computer");
  });
});

describe("credentials", () => {
  async function openCredentials() {
    sessionStorage.setItem(SETTINGS_TAB_STORAGE_KEY, "credentials");
    await open();
  }

  test("lists who may use a credential, unknown agents by their id", async () => {
    await openCredentials();
    expect(screen.getByText("Scout, gone")).toBeTruthy();
  });

  test("refuses a basic login whose user name holds a colon, and stores nothing", async () => {
    await openCredentials();
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: "router" } });
    fireEvent.change(screen.getByLabelText("Type"), { target: { value: "basic_auth" } });
    fireEvent.change(screen.getByLabelText("Username"), { target: { value: "admin:root" } });
    fireEvent.change(screen.getByLabelText("Password"), { target: { value: "pw" } });
    await act(async () => fireEvent.click(screen.getByText("Add")));
    expect(screen.getByRole("alert").textContent).toBe("A user name can't contain “:”.");
    expect(api.storeCredential).not.toHaveBeenCalled();
    fireEvent.change(screen.getByLabelText("Username"), { target: { value: "admin" } });
    await act(async () => fireEvent.click(screen.getByText("Add")));
    expect(api.storeCredential).toHaveBeenCalledWith({ name: "router", credential_type: "basic_auth", service: "", value: "admin:pw" });
  });

  test("deleting asks first, and a failure lands in the error bar", async () => {
    await openCredentials();
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    await act(async () => fireEvent.click(screen.getByText("Delete")));
    expect(confirm).toHaveBeenCalledOnce();
    expect(api.deleteCredential).not.toHaveBeenCalled();
    confirm.mockReturnValue(true);
    api.deleteCredential!.mockRejectedValue(new Error("The vault is locked."));
    await act(async () => fireEvent.click(screen.getByText("Delete")));
    expect(api.deleteCredential).toHaveBeenCalledWith("github");
    expect(screen.getByRole("alert").textContent).toContain("The vault is locked.");
    fireEvent.click(screen.getByText("Dismiss"));
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("notifications", () => {
  const defaults = {
    masterMuted: false,
    badgeEnabled: true,
    titleFlickerEnabled: true,
    quietHoursEnabled: false,
    quietStart: "22:00",
    quietEnd: "08:00",
    categories: { chat: { sound: true, vibrate: true, sticky: false }, scheduled: { sound: true, vibrate: true, sticky: true } },
  };

  test("saves each change at once, announces it, and disables the rest while muted", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const saved: unknown[] = [];
    const tones: string[] = [];
    const device = {
      load: async () => defaults,
      save: async (choices: unknown) => void saved.push(choices),
      playTone: (kind: string) => void tones.push(kind),
    };
    const announced = vi.fn();
    window.addEventListener("ovra-notification-prefs-changed", announced);
    sessionStorage.setItem(SETTINGS_TAB_STORAGE_KEY, "notifications");
    await open({ notifications: device });
    fireEvent.click(screen.getByText("Test sound"));
    expect(tones).toEqual(["chat"]);
    await act(async () => await vi.advanceTimersByTimeAsync(700));
    expect(tones).toEqual(["chat", "scheduled"]);

    await act(async () => fireEvent.click(screen.getByLabelText("Chat replies: Pinned")));
    expect(saved).toEqual([{ ...defaults, categories: { ...defaults.categories, chat: { sound: true, vibrate: true, sticky: true } } }]);
    expect(announced).toHaveBeenCalledOnce();

    await act(async () => fireEvent.click(screen.getByLabelText("Notifications enabled")));
    const boxes = [...document.querySelectorAll<HTMLInputElement>(".settings-section input")];
    expect(boxes.filter((box) => !box.disabled).map((box) => box.closest("label")?.textContent)).toEqual(["Notifications enabled"]);
    window.removeEventListener("ovra-notification-prefs-changed", announced);
    vi.useRealTimers();
  });
});

describe("choices saved at once", () => {
  const refuseSaves = () => stub(apiClient, "updateSettings", async () => Promise.reject(new Error("The server said no")));
  const selectIn = (heading: string, label: string) => {
    const section = screen.getByRole("heading", { name: heading }).closest("section")!;
    return [...section.querySelectorAll("label")].find((candidate) => candidate.textContent?.startsWith(label))!.querySelector("select")!;
  };

  test.each([
    [
      "Background",
      () => {
        stub(apiClient, "listProviders", async () => ({ providers: [{ id: "p1", name: "Local", models: ["small", "big"] }] }));
      },
      () => selectIn("Title Generation", "Model"),
      "p1:big",
    ],
    [
      "Services",
      () => {
        stub(apiClient, "listServices", async () => ({ services: [{ id: "sv1", name: "My search", kind: "search", adapter: "searxng" }] }));
        stub(apiClient, "listServiceAdapters", async () => ({ adapters: [{ id: "searxng", kind: "search", label: "SearXNG" }] }));
      },
      () => selectIn("Web search", "Use for me"),
      "sv1",
    ],
  ])("%s: a refused choice goes back to what was stored", async (tab, arrange, control, choice) => {
    arrange();
    refuseSaves();
    await open({ isAdmin: true });
    fireEvent.click(screen.getByText(tab));
    await act(async () => undefined);
    const select = control();
    const before = select.value;
    await act(async () => void fireEvent.change(select, { target: { value: choice } }));
    expect(control().value).toBe(before);
    expect(screen.getByRole("alert").textContent).toContain("The server said no");
  });

  test("Diagnostics: a refused prompt-capture switch goes back", async () => {
    refuseSaves();
    await open();
    fireEvent.click(screen.getByText("Diagnostics"));
    const box = screen.getByRole("switch", { name: /Capture prompts by default/ }) as HTMLInputElement;
    expect(box.checked).toBe(false);
    await act(async () => void fireEvent.click(box));
    expect(box.checked).toBe(false);
    expect(screen.getByRole("alert").textContent).toContain("Failed to save prompt capture default: The server said no");
  });
});

describe("shared provider keys", () => {
  async function credentialsTab() {
    await open({ isAdmin: true });
    fireEvent.click(screen.getByText("Credentials"));
    await act(async () => undefined);
  }
  const field = (name: string) => {
    const section = screen.getByRole("heading", { name: "Shared provider keys" }).closest("section")!;
    const label = [...section.querySelectorAll("label")].find((candidate) => candidate.textContent?.startsWith(name))!;
    return label.querySelector("input")!;
  };

  test("a new key is sent with its service", async () => {
    stub(apiClient, "listSystemCredentials", async () => ({ credentials: [] }));
    const put = stub(apiClient, "putSystemCredential", async () => ({}));
    await credentialsTab();
    fireEvent.change(field("Key name"), { target: { value: " relay " } });
    fireEvent.change(field("Value"), { target: { value: "s3cret" } });
    fireEvent.change(field("Service"), { target: { value: "Mail" } });
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Add shared key" })));
    expect(put.mock.calls).toEqual([["relay", "s3cret", "Mail"]]);
    expect(field("Value").value).toBe("");
  });

  test("a refused replacement keeps what was typed", async () => {
    stub(apiClient, "listSystemCredentials", async () => ({ credentials: [{ name: "relay", service: "Mail", used_by: [] }] }));
    stub(apiClient, "putSystemCredential", async () => Promise.reject(new Error("Too short")));
    await credentialsTab();
    const input = screen.getByLabelText("New value for relay") as HTMLInputElement;
    fireEvent.change(input, { target: { value: "typed" } });
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Replace" })));
    expect(input.value).toBe("typed");
    expect(screen.getByRole("alert").textContent).toContain("Too short");
  });
});
