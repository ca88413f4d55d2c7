import { apiClient, type ApiClient } from "../api/apiClient";

type Chats = ApiClient["chats"];

/**
 * The optional services the web client is given. A feature whose service is
 * absent is hidden; each present one offers the named operations of the REST
 * client, with the same arguments and results.
 */
export interface ServicesMap {
  prompts?: Pick<ApiClient, "getPromptLogging" | "setPromptLogging" | "clearPrompts" | "getMessagePrompt">;
  incidents?: Pick<ApiClient, "reportIncident">;
  deliverables?: Pick<ApiClient, "downloadDeliverable">;
  tts?: Pick<ApiClient, "getTTSConfig" | "synthesizeStream">;
  dictation?: Pick<ApiClient, "getTranscribeConfig" | "transcribeStreamWsUrl" | "transcribeRaw"> & {
    /** The audio worklet that turns the microphone into 16-bit samples, served with the page. */
    pcmWorkletUrl: string;
  };
  terminal?: Pick<ApiClient, "getTerminalAvailability" | "terminalWsUrl">;
  toolBlocks?: Pick<ApiClient, "getSessionBlock">;
  approvals?: Pick<ApiClient, "settleApproval" | "getApproval">;
  draftFiles?: Pick<Chats, "draftAttachment" | "downloadDraftAttachment">;
}

export const PCM_WORKLET_URL = "/pcm-worklet.js";

/**
 * A service whose every operation calls the client's operation of the same
 * name when it runs, so the service always reaches the client as it is then
 * (a test's stand-in included), never a copy taken earlier.
 */
function forward<S extends object, K extends keyof S & string>(source: () => S, names: readonly K[]): Pick<S, K> {
  const service = {} as Pick<S, K>;
  for (const name of names) {
    const call = (...args: unknown[]) => (source()[name] as unknown as (...a: unknown[]) => unknown)(...args);
    service[name] = call as unknown as S[K];
  }
  return service;
}

/** Every service, each forwarding to the REST client; the desktop root passes this one fixed object. */
export function apiServices(client: () => ApiClient = () => apiClient): Required<ServicesMap> {
  return {
    prompts: forward(client, ["getPromptLogging", "setPromptLogging", "clearPrompts", "getMessagePrompt"]),
    incidents: forward(client, ["reportIncident"]),
    deliverables: forward(client, ["downloadDeliverable"]),
    tts: forward(client, ["getTTSConfig", "synthesizeStream"]),
    dictation: {
      ...forward(client, ["getTranscribeConfig", "transcribeStreamWsUrl", "transcribeRaw"]),
      pcmWorkletUrl: PCM_WORKLET_URL,
    },
    terminal: forward(client, ["getTerminalAvailability", "terminalWsUrl"]),
    toolBlocks: forward(client, ["getSessionBlock"]),
    approvals: forward(client, ["settleApproval", "getApproval"]),
    draftFiles: forward(() => client().chats, ["draftAttachment", "downloadDraftAttachment"]),
  };
}

