import { render } from "@testing-library/react";
import { useEffect } from "react";
import { describe, expect, test } from "vitest";
import type { ApiClient } from "../api/apiClient";
import { ServicesProvider } from "./ServicesProvider";
import { apiServices, type ServicesMap } from "./servicesMap";
import { useService, useServices } from "./useServices";

// What each service offers, by the REST client's operation names.
const offered: Record<keyof ServicesMap, string[]> = {
  prompts: ["getPromptLogging", "setPromptLogging", "clearPrompts", "getMessagePrompt"],
  incidents: ["reportIncident"],
  deliverables: ["downloadDeliverable"],
  tts: ["getTTSConfig", "synthesizeStream"],
  dictation: ["getTranscribeConfig", "transcribeStreamWsUrl", "transcribeRaw"],
  terminal: ["getTerminalAvailability", "terminalWsUrl"],
  toolBlocks: ["getSessionBlock"],
  approvals: ["settleApproval", "getApproval"],
  draftFiles: ["chats.draftAttachment", "chats.downloadDraftAttachment"],
};

/** A client whose every operation records its call and answers a token naming it. */
function recordingClient(calls: [string, unknown[]][]): ApiClient {
  const group = (prefix: string): object =>
    new Proxy(
      {},
      {
        get: (_target, name: string) =>
          name === "chats" && prefix === ""
            ? group("chats.")
            : (...args: unknown[]) => {
                calls.push([prefix + name, args]);
                return `answer of ${prefix}${name}`;
              },
      },
    );
  return group("") as ApiClient;
}

describe("the services of the REST client", () => {
  test("forward every operation to the client's operation of the same name, with its arguments and result", () => {
    const calls: [string, unknown[]][] = [];
    const services = apiServices(() => recordingClient(calls));
    expect(Object.keys(services).sort()).toEqual(Object.keys(offered).sort());
    for (const [name, operations] of Object.entries(offered)) {
      const service = services[name as keyof ServicesMap] as Record<string, unknown>;
      const members = Object.keys(service).filter((member) => member !== "pcmWorkletUrl");
      expect(members.sort(), name).toEqual(operations.map((operation) => operation.replace("chats.", "")).sort());
      for (const operation of operations) {
        const member = operation.replace("chats.", "");
        calls.length = 0;
        const answer = (service[member] as (...args: unknown[]) => unknown)("x", 2);
        expect(calls, `${name}.${member}`).toEqual([[operation, ["x", 2]]]);
        expect(answer).toBe(`answer of ${operation}`);
      }
    }
    expect(services.dictation.pcmWorkletUrl).toBe("/pcm-worklet.js");
  });
});

describe("the services provider", () => {
  function Probe({ mounts }: { mounts: string[] }) {
    const terminal = useService("terminal");
    useEffect(() => {
      mounts.push(terminal ? "with terminal" : "without terminal");
    }, []);
    return <p>{terminal ? "terminal" : "no terminal"}</p>;
  }

  test("hides what is absent and remounts everything below for a new services object only", () => {
    const mounts: string[] = [];
    const first: ServicesMap = {};
    const second: ServicesMap = { terminal: apiServices().terminal };
    const view = render(
      <ServicesProvider services={first}>
        <Probe mounts={mounts} />
      </ServicesProvider>,
    );
    expect(view.container.textContent).toBe("no terminal");
    view.rerender(
      <ServicesProvider services={first}>
        <Probe mounts={mounts} />
      </ServicesProvider>,
    );
    view.rerender(
      <ServicesProvider services={second}>
        <Probe mounts={mounts} />
      </ServicesProvider>,
    );
    expect(view.container.textContent).toBe("terminal");
    expect(mounts).toEqual(["without terminal", "with terminal"]);
  });

  test("offers no service without a provider", () => {
    let seen: ServicesMap | undefined;
    function Reader() {
      seen = useServices();
      return null;
    }
    render(<Reader />);
    expect(seen).toEqual({});
  });
});
