import type { ReactNode } from "react";
import { ImprovementsPage } from "../settings/ImprovementsPage";
import { WorkflowEditor } from "./WorkflowEditor";

export interface StudioViewProps {
  studioKey: string;
  /** The settings dialog, drawn by the shell with its callbacks. */
  settings?: () => ReactNode;
}

/** The studio area's screen for a key: improvements, workflows or the settings. */
export function StudioView({ studioKey, settings }: StudioViewProps) {
  let body: ReactNode;
  if (studioKey === "improvements") body = <ImprovementsPage />;
  else if (studioKey === "workflows") body = <WorkflowEditor />;
  else if (studioKey === "settings" && settings) body = settings();
  else body = <h2>Studio</h2>;
  return (
    <div className="shell-studio" data-studio={studioKey}>
      {body}
    </div>
  );
}
