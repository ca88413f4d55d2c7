import { useState } from "react";
import type { Agent } from "../api/types";
import { useTranslate } from "../i18n/useTranslate";
import { defaultFirst } from "./shellRows";
import { IconPlus, Menu, MenuItem } from "../kit";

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
  const [kind, setKind] = useState<NewConversationKind | null>(null);
  if (agents.length === 0) return null;
  const ordered = defaultFirst(agents);
  const pick = (chosen: NewConversationKind) => {
    if (ordered.length === 1) onChoose({ kind: chosen, agentId: ordered[0]!.id });
    else setKind(chosen);
  };
  const options: { kind: NewConversationKind; label: string; hint?: string }[] = [
    ...(folder ? [{ kind: "folder" as const, label: t("shell.new.folderConversation"), hint: t("shell.new.folderConversationHint") }] : []),
    { kind: "normal", label: t("shell.new.conversation") },
    { kind: "off_record", label: t("shell.memory.offRecord"), hint: t("shell.memory.offRecordHint") },
    { kind: "fresh", label: t("shell.memory.fresh"), hint: t("shell.memory.freshHint") },
  ];
  return (
    <Menu
      label={t("shell.new.conversation")}
      icon={IconPlus}
      className="shell-new"
      buttonClassName="shell-new__button"
      listClassName="shell-new__menu"
      align="end"
      onOpenChange={() => setKind(null)}
    >
      {kind === null ? (
        options.map((option) => (
          <MenuItem key={option.kind} keepOpen={ordered.length > 1} className="shell-new__item" data-new={option.kind} hint={option.hint} onSelect={() => pick(option.kind)}>
            <span>{option.label}</span>
          </MenuItem>
        ))
      ) : (
        <>
          <p className="kit-menu__heading shell-new__step">{t(WITH_KEYS[kind])}</p>
          {ordered.map((agent) => (
            <MenuItem
              key={agent.id}
              className="shell-new__item"
              data-new-agent={agent.id}
              hint={agent.is_default ? t("shell.default") : undefined}
              onSelect={() => onChoose({ kind, agentId: agent.id })}
            >
              {agent.name}
            </MenuItem>
          ))}
        </>
      )}
    </Menu>
  );
}
