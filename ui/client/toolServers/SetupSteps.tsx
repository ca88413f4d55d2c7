import { useTranslate } from "../i18n/useTranslate";

export type StepState = "done" | "current" | "skipped" | "later";

/** The four steps of connecting a system, with where the person is. */
export function SetupSteps({ states }: { states: readonly [StepState, StepState, StepState, StepState] }) {
  const t = useTranslate();
  const labels = ["connect.setup.title", "connect.setup.sign", "connect.who.check", "connect.log.who"];
  return (
    <ol className="setup-steps" aria-label={t("connect.setup.steps")}>
      {labels.map((key, index) => (
        <li key={key} className={`setup-steps__step is-${states[index]}`} aria-current={states[index] === "current" ? "step" : undefined}>
          {t(key)}
        </li>
      ))}
    </ol>
  );
}
