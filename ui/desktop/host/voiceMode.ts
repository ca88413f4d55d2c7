import { isPlainObject } from "../../client/kit/isPlainObject";

// How the computer panel changes the microphone mode. Only muting and going back to push
// to talk may run live: everything that turns the microphone on goes through the saved
// settings, which ask the person when the agent reports the change as widening.

export type VoiceMode = "muted" | "ptt" | "always";

export type VoiceCall =
  | { kind: "live"; op: "voice.mute"; params: { muted: true } }
  | { kind: "live"; op: "voice.mode"; params: { mode: "ptt" } }
  | { kind: "save"; changes: Record<string, unknown> };

export function voiceOf(status: unknown): Record<string, unknown> | null {
  const voice = isPlainObject(status) ? status.voice : undefined;
  return isPlainObject(voice) ? voice : null;
}

export function currentVoiceMode(voice: Record<string, unknown>): VoiceMode {
  if (voice.muted) return "muted";
  return voice.mode === "always" ? "always" : "ptt";
}

/** The call that moves the voice from `current` to `chosen`; null when nothing changes. */
export function voiceCall(current: VoiceMode, chosen: VoiceMode, active: boolean): VoiceCall | null {
  if (current === chosen) return null;
  if (chosen === "muted") {
    return active ? { kind: "live", op: "voice.mute", params: { muted: true } } : { kind: "save", changes: { voice_muted: true } };
  }
  if (chosen === "ptt" && current === "always") {
    return active ? { kind: "live", op: "voice.mode", params: { mode: "ptt" } } : { kind: "save", changes: { voice_mode: "ptt" } };
  }
  return { kind: "save", changes: { voice_muted: false, voice_mode: chosen } };
}
