import { useTranslate } from "../i18n/useTranslate";
import { Actions, Button, Dialog } from "../kit";
import { initials } from "../shell/shellRows";
import { BoldTemplate } from "./BoldTemplate";

export interface WelcomeFacts {
  teamId: string;
  teamName: string;
  /** The team's agent to talk to, when it has one. */
  agent: { id: string; name: string } | null;
  /** Usage is counted and the person has no plan: private agents wait for one. */
  noPlan: boolean;
  operator: string;
  inviter: string;
}

/** Shown once after joining a team: who to talk to, and who pays for it. */
export function TeamWelcome({ facts, onClose, onWrite }: { facts: WelcomeFacts; onClose: () => void; onWrite: (agentId: string) => void }) {
  const t = useTranslate();
  const raw = (key: string) => t(key);
  const values = { team: facts.teamName, agent: facts.agent?.name ?? "", operator: facts.operator, inviter: facts.inviter };
  if (facts.noPlan && facts.agent === null) {
    return (
      <Dialog title={t("teams.firstRun.noPlan.title")} onClose={onClose} size="small" className="team-welcome" footer={<Button variant="primary" onClick={onClose}>{t("teams.firstRun.ok")}</Button>}>
        <p>
          <BoldTemplate template={raw(facts.inviter ? "teams.firstRun.noPlan.inviter" : "teams.firstRun.noPlan")} values={values} />
        </p>
      </Dialog>
    );
  }
  return (
    <Dialog
      title={t("teams.firstRun.title", { team: facts.teamName })}
      hideTitle
      onClose={onClose}
      className="team-welcome"
      footer={
        <Actions>
          <Button variant="quiet" onClick={onClose}>
            {t("teams.firstRun.look")}
          </Button>
          {facts.agent ? (
            <Button variant="primary" onClick={() => onWrite(facts.agent!.id)}>
              {t("teams.firstRun.write", { agent: facts.agent.name })}
            </Button>
          ) : null}
        </Actions>
      }
    >
      <div className="team-welcome__head">
        <span className="team-welcome__initials" aria-hidden="true">
          {initials(facts.teamName)}
        </span>
        <h2 className="team-welcome__title">{t("teams.firstRun.title", { team: facts.teamName })}</h2>
      </div>
      <ul className="team-welcome__facts">
        <li>
          <BoldTemplate template={raw(facts.agent ? "teams.firstRun.talk" : "teams.firstRun.talkPlain")} values={values} />
        </li>
        <li>
          <BoldTemplate template={raw(facts.agent ? "teams.firstRun.plan" : "teams.firstRun.planPlain")} values={values} />
        </li>
        {facts.noPlan ? (
          <li>
            <BoldTemplate template={raw(facts.inviter ? "teams.firstRun.noPlan.inviter" : "teams.firstRun.noPlan")} values={values} />
          </li>
        ) : null}
      </ul>
    </Dialog>
  );
}
