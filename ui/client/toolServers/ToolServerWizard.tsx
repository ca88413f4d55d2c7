import { useEffect, useRef } from "react";
import { useTranslate } from "../i18n/useTranslate";
import { shownName, type ToolAgent, type ToolServer } from "./records";
import { SetupSteps } from "./SetupSteps";
import { ToolServerAccess } from "./ToolServerAccess";
import { ToolSorting } from "./ToolSorting";

export interface ToolServerWizardProps {
  server: ToolServer;
  step: 3 | 4;
  agents: readonly ToolAgent[];
  agentsStatus: "loading" | "ready" | "failed";
  retryAgents: () => void;
  onStep: (step: 3 | 4) => void;
  /** Setup is done; the caller opens the system's page. */
  onFinish: () => void;
}

/** The setup's last two steps: checking what the tools do, then who may use the system. */
export function ToolServerWizard({ server, step, agents, agentsStatus, retryAgents, onStep, onFinish }: ToolServerWizardProps) {
  const t = useTranslate();
  const heading = useRef<HTMLHeadingElement>(null);
  const name = shownName(server);
  const signedIn = server.auth_kind === "oauth" || server.auth_kind === "composio";
  useEffect(() => {
    heading.current?.focus();
  }, [step]);
  return (
    <section className="tool-wizard">
      <SetupSteps states={["done", signedIn ? "done" : "skipped", step === 3 ? "current" : "done", step === 4 ? "current" : "later"]} />
      <h3 ref={heading} tabIndex={-1} className="tool-wizard__heading">
        {t(step === 3 ? "connect.setup.tools" : "connect.setup.who", { name })}
      </h3>
      {step === 3 ? (
        <ToolSorting server={server} inSetup onNext={() => onStep(4)} />
      ) : (
        <ToolServerAccess
          server={server}
          agents={agents}
          agentsStatus={agentsStatus}
          retryAgents={retryAgents}
          inSetup
          onCheckTools={() => onStep(3)}
          onBack={() => onStep(3)}
          onFinish={onFinish}
        />
      )}
    </section>
  );
}
