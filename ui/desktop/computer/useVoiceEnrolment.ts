import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { isPlainObject } from "../../client/kit/isPlainObject";
import { edgeCall, onEdgeEvent, voiceEnroll, type Unlisten } from "../desktopCommands";
import { translateDesktop } from "../i18n/translateDesktop";
import type { VoiceEnrolment, VoiceEnrolmentState } from "./voiceEnrolmentContext";

/**
 * Records the person's voiceprint: the native question first, then the agent prompts
 * line by line. A cancel that lands between two prompts would be lost by the agent, so
 * every prompt that still arrives after a cancel repeats it.
 */
export function useVoiceEnrolment(): VoiceEnrolment {
  const [state, setState] = useState<VoiceEnrolmentState>({ kind: "idle" });
  const cancelRequested = useRef(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const start = useCallback(async (name: string) => {
    cancelRequested.current = false;
    setState({ kind: "running", prompt: null });
    let unlisten: Unlisten | null = null;
    let finished = false;
    const subscription = onEdgeEvent((event) => {
      if (finished || !isPlainObject(event) || event.event !== "voice.enroll.prompt" || typeof event.prompt !== "string") return;
      if (cancelRequested.current) {
        void edgeCall("voice.enroll.cancel").catch(() => undefined);
        return;
      }
      const prompt = event.prompt;
      setState((current) => (current.kind === "running" ? { kind: "running", prompt } : current));
    }).then(
      (stop) => {
        if (finished) stop();
        else unlisten = stop;
      },
      () => undefined,
    );
    let next: VoiceEnrolmentState;
    try {
      const reply = await voiceEnroll(name);
      const object = isPlainObject(reply) ? reply : {};
      const error = typeof object.error === "string" ? object.error : "";
      if (object.cancelled === true) next = { kind: "idle" };
      else if (object.ok !== false) next = { kind: "done" };
      else if (cancelRequested.current && /cancel/i.test(error)) next = { kind: "idle" };
      else next = { kind: "failed", message: error !== "" ? error : translateDesktop("desktop.voice.notFinished") };
    } catch {
      next = { kind: "failed", message: translateDesktop("desktop.voice.notStarted") };
    }
    finished = true;
    await subscription;
    (unlisten as Unlisten | null)?.();
    if (mounted.current) setState(next);
  }, []);

  const cancel = useCallback(() => {
    cancelRequested.current = true;
    void edgeCall("voice.enroll.cancel").catch(() => undefined);
  }, []);

  return useMemo(() => ({ state, start, cancel }), [state, start, cancel]);
}
