import { useCallback, useEffect, useState } from "react";
import { apiClient } from "../api/apiClient";
import { Actions, Button, Dialog } from "../kit";
import { isPlainObject } from "../kit/isPlainObject";
import { useRequestGuard } from "../kit/useRequestGuard";
import { errorText } from "../settings/settingsContext";
import { computerState, signOutQuestion, type EdgeComputer } from "./modelRules";
import { PairingCode, type IssuedCode } from "./PairingCode";
import { VoiceRulesEditor } from "./VoiceRulesEditor";

/** The person's edge computers: pairing a new one, signing one out, and its voice rules. */
export function ComputersSection() {
  const begin = useRequestGuard();
  const [computers, setComputers] = useState<EdgeComputer[]>([]);
  const [issued, setIssued] = useState<IssuedCode | null>(null);
  const [line, setLine] = useState<string | null>(null);
  const [signingOut, setSigningOut] = useState<EdgeComputer | null>(null);
  const [voiceOf, setVoiceOf] = useState<EdgeComputer | null>(null);

  const load = useCallback(async () => {
    const current = begin();
    try {
      const answer = await apiClient.listEdgeComputers();
      const list = isPlainObject(answer) && Array.isArray(answer.computers) ? answer.computers.filter(isPlainObject) : [];
      if (current()) setComputers(list as unknown as EdgeComputer[]);
    } catch (error) {
      if (current()) setLine(errorText(error));
    }
  }, [begin]);
  useEffect(() => {
    void load();
  }, [load]);
  const expired = useCallback(() => setIssued(null), []);

  const pair = async () => {
    setLine(null);
    try {
      const answer = await apiClient.createEdgePairingCode();
      setIssued({ code: answer.code, expires_in: answer.expires_in, grants_session: answer.grants_session !== false });
    } catch {
      setLine("Could not generate a pairing code.");
    }
  };

  const signOut = async (computer: EdgeComputer) => {
    setSigningOut(null);
    setLine(null);
    try {
      const answer = await apiClient.signOutEdgeComputer(computer.id);
      if (computer.has_key && answer.revoked === 0) {
        setLine(`${computer.name} was removed, but its credential is still live: this deployment has no auth service to revoke it with.`);
      }
    } catch (error) {
      setLine(`Could not sign ${computer.name} out — it is still paired. ${errorText(error)}`);
    }
    await load();
  };

  return (
    <section className="settings-section models-computers" aria-labelledby="computers-heading">
      <header className="models-section__header">
        <h4 id="computers-heading">Edge computers</h4>
        <Button onClick={() => void pair()}>Generate pairing code</Button>
      </header>
      {issued ? <PairingCode key={issued.code} issued={issued} onExpired={expired} /> : null}
      {line !== null ? (
        <p role="alert" className="usage-line usage-line--error">
          {line}
        </p>
      ) : null}
      <ul className="models-list">
        {computers.map((computer) => (
          <li key={computer.id} className="models-row" data-computer={computer.id}>
            <span className="models-row__name">
              <span className={computer.connected && computer.available ? "status-dot is-online" : "status-dot"} aria-hidden="true" />
              <strong>{computer.name}</strong>
            </span>
            <span className="usage-line">
              {(computer.capabilities ?? []).join(", ")} · {computerState(computer)}
            </span>
            <Actions align="start">
              <Button size="small" onClick={() => setVoiceOf(computer)}>
                Voice
              </Button>
              <Button size="small" variant="danger" onClick={() => setSigningOut(computer)}>
                Sign out
              </Button>
            </Actions>
          </li>
        ))}
      </ul>
      {signingOut ? (
        <Dialog
          size="small"
          title={signingOut.signed_in || signingOut.has_key ? "Sign out" : "Forget"}
          onClose={() => setSigningOut(null)}
          footer={
            <Actions>
              <Button variant="quiet" onClick={() => setSigningOut(null)}>
                Cancel
              </Button>
              <Button variant="danger" onClick={() => void signOut(signingOut)}>
                {signingOut.signed_in || signingOut.has_key ? "Sign out" : "Forget"}
              </Button>
            </Actions>
          }
        >
          <p>{signOutQuestion(signingOut)}</p>
        </Dialog>
      ) : null}
      {voiceOf ? <VoiceRulesEditor computer={voiceOf} onClose={() => setVoiceOf(null)} /> : null}
    </section>
  );
}
