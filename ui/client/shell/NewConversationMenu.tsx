import { useEffect, useRef, useState } from "react";
import type { Agent } from "../api/types";
import { useTranslate } from "../i18n/useTranslate";
import { defaultFirst } from "./shellRows";

export type NewConversationKind = "folder" | "normal" | "off_record" | "fresh";
export interface NewConversationChoice {
  kind: NewConversationKind;
  agentId: string;
}

const WITH_KEYS: Record<NewConversationKind, string> = {
  folder: "shell.new.folderWith",
  normal: "shell.new.conversationWith",
  off_record: "shell.new.offRecordWith",
  fresh: "shell.new.freshWith",
};

/**
 * "+" and its menu: a folder conversation (when the host offers one), a plain one, one off
 * the record and a fresh one; with several agents a second step picks the agent, the
 * default one first.
 */
export function NewConversationMenu({ agents, folder, onChoose }: { agents: readonly Agent[]; folder: boolean; onChoose: (choice: NewConversationChoice) => void }) {
  const t = useTranslate();
  const [open, setOpen] = useState(false);
  const [kind, setKind] = useState<NewConversationKind | null>(null);
  const root = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const onDown = (event: MouseEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    const onKey = (event: KeyboardEvent) => event.key === "Escape" && setOpen(false);
    document.addEventListener("mousedown", onDown);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("mousedown", onDown);
      document.removeEventListener("keydown", onKey);
    };
  }, [open]);
  if (agents.length === 0) return null;
  const ordered = defaultFirst(agents);
  const pick = (chosen: NewConversationKind) => {
    if (ordered.length === 1) {
      setOpen(false);
      onChoose({ kind: chosen, agentId: ordered[0]!.id });
    } else setKind(chosen);
  };
  const options: { kind: NewConversationKind; label: string; hint?: string }[] = [
    ...(folder ? [{ kind: "folder" as const, label: t("shell.new.folderConversation"), hint: t("shell.new.folderConversationHint") }] : []),
    { kind: "normal", label: t("shell.new.conversation") },
    { kind: "off_record", label: t("shell.memory.offRecord"), hint: t("shell.memory.offRecordHint") },
    { kind: "fresh", label: t("shell.memory.fresh"), hint: t("shell.memory.freshHint") },
  ];
  return (
    <div className="shell-new" ref={root}>
      <button
        type="button"
        className="kit-btn shell-new__button"
        aria-label={t("shell.new.conversation")}
        aria-expanded={open}
        onClick={() => {
          setKind(null);
          setOpen((shown) => !shown);
        }}
      >
        +
      </button>
      {open ? (
        <div className="shell-new__menu" role="menu">
          {kind === null ? (
            options.map((option) => (
              <button key={option.kind} type="button" role="menuitem" className="shell-new__item" data-new={option.kind} onClick={() => pick(option.kind)}>
                <span>{option.label}</span>
                {option.hint ? <span className="shell-new__hint">{option.hint}</span> : null}
              </button>
            ))
          ) : (
            <>
              <p className="shell-new__step">{t(WITH_KEYS[kind])}</p>
              {ordered.map((agent) => (
                <button
                  key={agent.id}
                  type="button"
                  role="menuitem"
                  className="shell-new__item"
                  data-new-agent={agent.id}
                  onClick={() => {
                    setOpen(false);
                    onChoose({ kind, agentId: agent.id });
                  }}
                >
                  {agent.name}
                  {agent.is_default ? <span className="shell-new__hint">{t("shell.default")}</span> : null}
                </button>
              ))}
            </>
          )}
        </div>
      ) : null}
    </div>
  );
}
