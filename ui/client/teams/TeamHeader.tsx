import type { ReactNode } from "react";
import { useTranslate } from "../i18n/useTranslate";
import { IconButton } from "../kit/Button";
import { IconBack } from "../kit/icons";

/** The header of a team view: back, title and subtitle. */
export function TeamHeader({ title, subtitle, onBack, children }: { title: string; subtitle?: string | null; onBack: () => void; children?: ReactNode }) {
  const t = useTranslate();
  return (
    <header className="shell-conversation__header team-view__header">
      <IconButton icon={IconBack} label={t("common.back")} onClick={onBack} />
      <div className="team-view__titles">
        <h2 className="shell-conversation__title">{title}</h2>
        {subtitle ? <p className="shell-conversation__subtitle">{subtitle}</p> : null}
      </div>
      {children}
    </header>
  );
}
