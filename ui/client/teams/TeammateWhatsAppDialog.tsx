import { useCallback, useEffect, useRef, useState } from "react";
import { apiClient } from "../api/apiClient";
import { Actions, Button, Dialog } from "../kit";
import { isPlainObject } from "../kit/isPlainObject";
import { isServiceOff } from "../kit/serviceOff";
import { expiryMs, POLL_MS } from "../whatsapp/linkMachine";
import { failureText } from "./teamData";

// The team WhatsApp screens speak English only, as the other administrative screens do.

interface Mine {
  number: string | null;
  connected: boolean;
  mine: string | null;
}

type Shown = { kind: "loading" } | { kind: "off" } | { kind: "failed"; text: string } | { kind: "ready"; me: Mine };

function readMine(answer: unknown): Mine {
  const fields = isPlainObject(answer) ? answer : {};
  const number = typeof fields.number === "string" && fields.number !== "" ? fields.number : null;
  const mine = typeof fields.mine === "string" && fields.mine !== "" ? fields.mine : null;
  return { number, connected: fields.connected === true, mine };
}

export interface TeammateWhatsAppDialogProps {
  teamId: string;
  agentId: string;
  agentName: string;
  onClose: () => void;
}

/**
 * A teammate links their own phone to a team agent's number: they send a code from it, and
 * the dialog reads the link again every 2.5 s until the server has seen the code, the code
 * expires or the dialog goes.
 */
export function TeammateWhatsAppDialog({ teamId, agentId, agentName, onClose }: TeammateWhatsAppDialogProps) {
  const [shown, setShown] = useState<Shown>({ kind: "loading" });
  const [code, setCode] = useState<{ code: string; expires: number } | null>(null);
  const [expired, setExpired] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  const load = useCallback(async () => {
    try {
      const me = readMine(await apiClient.teamWhatsApp.me(teamId, agentId));
      if (live.current) setShown({ kind: "ready", me });
      return me;
    } catch (failure) {
      if (live.current) setShown(isServiceOff(failure) ? { kind: "off" } : { kind: "failed", text: failureText(failure, "Something went wrong. Try again.") });
      return null;
    }
  }, [teamId, agentId]);
  useEffect(() => {
    void load();
  }, [load]);

  // The wait for the code: one timer at a time, cleared when the phone is linked, the code
  // expires, or the dialog closes (unmounting ends it too).
  useEffect(() => {
    if (code === null) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let stopped = false;
    const poll = async () => {
      timer = undefined;
      if (Date.now() >= code.expires) {
        setCode(null);
        setExpired(true);
        void load();
        return;
      }
      try {
        const me = readMine(await apiClient.teamWhatsApp.me(teamId, agentId));
        if (stopped) return;
        setShown({ kind: "ready", me });
        if (me.mine !== null) {
          setCode(null);
          return;
        }
      } catch {
        // A read that fails is tried again on the next beat; the code stays shown.
        if (stopped) return;
      }
      timer = setTimeout(() => void poll(), POLL_MS);
    };
    timer = setTimeout(() => void poll(), POLL_MS);
    return () => {
      stopped = true;
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [code, load, teamId, agentId]);

  const act = async (work: () => Promise<void>) => {
    if (busy) return;
    setBusy(true);
    setError(null);
    try {
      await work();
    } catch (failure) {
      if (live.current) setError(isServiceOff(failure) ? "WhatsApp isn’t available on this Ovra." : failureText(failure, "Something went wrong. Try again."));
    } finally {
      if (live.current) setBusy(false);
    }
  };
  const linkMine = () =>
    act(async () => {
      const answer = await apiClient.teamWhatsApp.verifyMe(teamId, agentId);
      const fields = isPlainObject(answer) ? answer : {};
      const expires = expiryMs(fields.expires_at) ?? Date.now() + 15 * 60_000;
      if (!live.current || typeof fields.code !== "string") return;
      setExpired(false);
      setCode({ code: fields.code, expires });
    });
  const forget = () =>
    act(async () => {
      await apiClient.teamWhatsApp.forgetMe(teamId, agentId);
      await load();
    });
  const close = () => {
    live.current = false;
    setCode(null);
    onClose();
  };

  let body;
  let action = null;
  if (shown.kind === "loading") body = <p role="status">…</p>;
  else if (shown.kind === "off") body = <p>WhatsApp isn’t available on this Ovra.</p>;
  else if (shown.kind === "failed") body = <p role="alert" className="team-dialog__error">{shown.text}</p>;
  else {
    const { number, connected, mine } = shown.me;
    if (number === null) body = <p>{agentName}{" has no WhatsApp number yet. Its manager can link one."}</p>;
    else if (!connected)
      body = (
        <p>
          {agentName}
          {"’s number, "}
          {number}
          {", isn’t connected right now. Its manager can link the phone again."}
        </p>
      );
    else if (mine !== null) {
      body = (
        <p>
          {"Write to "}
          {number}
          {" from "}
          {mine}
          {": "}
          {agentName}
          {" knows it’s you, and the conversation is yours, as it is here."}
        </p>
      );
      action = (
        <Button variant="danger" disabled={busy} busy={busy} onClick={() => void forget()}>
          Unlink my phone
        </Button>
      );
    } else if (code !== null) {
      body = (
        <div className="teammate-whatsapp__code">
          <p>
            {"From your own phone, send this message to "}
            {number}
            {" on WhatsApp, within 15 minutes:"}
          </p>
          <p className="teammate-whatsapp__message" data-code={code.code}>
            {"OVRA "}
            {code.code}
          </p>
        </div>
      );
    } else {
      body = (
        <>
          <p>
            {agentName}
            {" is on WhatsApp at "}
            {number}
            {". Link your phone so it knows it’s you there, and your conversation is the one you have here."}
          </p>
          {expired ? <p role="alert">That code expired. Get a new one.</p> : null}
        </>
      );
      action = (
        <Button variant="primary" disabled={busy} busy={busy} onClick={() => void linkMine()}>
          Link my phone
        </Button>
      );
    }
  }

  return (
    <Dialog title={`${agentName} on WhatsApp`} closeLabel="Close" onClose={close} className="teammate-whatsapp">
      {body}
      {error !== null ? <p role="alert" className="team-dialog__error">{error}</p> : null}
      {action ? <Actions>{action}</Actions> : null}
    </Dialog>
  );
}
