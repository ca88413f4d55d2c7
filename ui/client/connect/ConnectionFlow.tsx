import { useEffect, useRef, type ReactNode } from "react";
import { useTranslate } from "../i18n/useTranslate";
import { Actions, Button } from "../kit";
import { OUTSIDE_LINK } from "../kit/safeLink";
import type { FlowFailure, FlowStep } from "./connectionFlowMachine";
import { flowFailureText } from "./flowFailure";
import type { Connection, ConnectSurface, SignInProvider } from "./pendingConnect";
import { providerName, reminderKey, stepTexts } from "./stepTexts";
import { useConnectionFlow, type ConnectionFlowSettings } from "./useConnectionFlow";
import { WhereToClick } from "./WhereToClick";

export interface ConnectionFlowProps extends Omit<ConnectionFlowSettings, "surface"> {
  provider: SignInProvider;
  steps: readonly FlowStep[];
  surface?: ConnectSurface;
  onCancel?: () => void;
  back?: { label: string; onClick: () => void };
  title?: string;
  lead?: string;
  withCalendar?: boolean;
  children?: ReactNode;
  /** Replaces the two explanation panels: where to click, and what agents will be able to do. */
  panels?: ReactNode;
  /** Replaces the failure's sentence. */
  explain?: (failure: FlowFailure) => string;
  /** Moves the focus to the title when the flow opens. */
  focusTitle?: boolean;
}

const SKIP_KEYS: Record<string, string> = {
  googlecalendar: "connect.skip.calendar",
  googledrive: "connect.skip.files",
  one_drive: "connect.skip.files",
  gmail: "connect.skip.email",
  outlook: "connect.skip.email",
};

/** The sign-in to a Google or Microsoft account, step by step, resumed after a reload. */
export function ConnectionFlow(props: ConnectionFlowProps) {
  const t = useTranslate();
  const flow = useConnectionFlow(props);
  const { state } = flow;
  const step = flow.step ?? props.steps[props.steps.length - 1]!;
  const surface = props.surface ?? "mail";
  const texts = stepTexts(step.toolkit, surface, props.withCalendar);
  const name = providerName(props.provider);
  const first = state.done.length === 0;
  const several = props.steps.length > 1;
  const waiting = state.phase === "waiting";
  const signInLink = (
    <a className="connect-flow__link" href={state.signInAddress ?? undefined} {...OUTSIDE_LINK}>
      {t("connect.action", { name })}
    </a>
  );

  const titleRef = useRef<HTMLHeadingElement>(null);
  useEffect(() => {
    if (props.focusTitle) titleRef.current?.focus();
  }, [props.focusTitle]);

  const leave = (then?: () => void) => {
    flow.leave();
    then?.();
  };

  return (
    <section className="connect-flow" aria-busy={waiting}>
      {several ? (
        <>
          <ul className="connect-flow__done">
            {state.done.map((connection: Connection, index) => (
              <li key={connection.id}>{t("connect.done", { label: props.steps[index]?.label ?? "" })}</li>
            ))}
          </ul>
          <p className="connect-flow__progress">
            {t("connect.progress", { n: state.stepIndex + 1, m: props.steps.length, label: step.label })}
            {step.optional ? ` ${t("mail.optional")}` : ""}
          </p>
        </>
      ) : null}
      <h3 ref={titleRef} tabIndex={props.focusTitle ? -1 : undefined}>
        {first && props.title ? props.title : t(texts.title)}
      </h3>
      <p>{first && props.lead ? props.lead : t(texts.lead)}</p>
      {props.children}
      {waiting ? (
        <div className="connect-flow__waiting" role="status">
          <p>{t("connect.waiting.lead", { name })}</p>
          <p>
            <strong>{t("connect.waiting.title", { name })}</strong> {t(reminderKey(props.provider, step.toolkit))}
          </p>
          {state.windowMissing && state.signInAddress ? (
            <p>
              {t("connect.blocked")} {signInLink}
            </p>
          ) : null}
          <Button variant="quiet" onClick={() => flow.showWindow()}>
            {t("connect.waiting.show", { name })}
          </Button>
        </div>
      ) : (
        <>
          {state.failure ? (
            <p className="connect-flow__failure" role="alert">
              {props.explain ? props.explain(state.failure) : flowFailureText(state.failure, props.provider, step.toolkit, t)}
            </p>
          ) : null}
        </>
      )}
      {props.panels ?? (
        <>
          <WhereToClick provider={props.provider} toolkit={step.toolkit} surface={surface} withCalendar={props.withCalendar ?? false} reconnecting={Boolean(props.replaces)} />
          <p className="connect-flow__note">{t("connect.signIn.composio")}</p>
          <div className="connect-flow__can">
            <p>{t("connect.can.title")}</p>
            <ul>
              {texts.can.map((key) => (
                <li key={key}>{t(key)}</li>
              ))}
            </ul>
            <p>{t(texts.never)}</p>
          </div>
        </>
      )}
      {/* The hint speaks of choosing agents, which a screen with its own panels explains its own way. */}
      {props.replaces || props.panels ? null : <p className="connect-flow__hint">{t("connect.can.hint")}</p>}
      <Actions>
        {props.back ? (
          <Button variant="quiet" onClick={() => leave(props.back!.onClick)}>
            {props.back.label}
          </Button>
        ) : null}
        {props.onCancel && first ? (
          <Button variant="secondary" onClick={() => leave(props.onCancel)}>
            {t("common.cancel")}
          </Button>
        ) : null}
        {step.optional && !waiting ? (
          <Button variant="quiet" onClick={() => flow.skip()}>
            {t(SKIP_KEYS[step.toolkit] ?? "connect.skip.files")}
          </Button>
        ) : null}
        {waiting ? null : (
          <Button variant="primary" onClick={() => void flow.open()}>
            {state.failure ? t("connect.another") : t("connect.action", { name })}
          </Button>
        )}
      </Actions>
    </section>
  );
}
