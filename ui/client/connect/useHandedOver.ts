import { useEffect, useState } from "react";
import { peekPendingSettingsTarget, peekPendingSystem, takePendingSettingsTarget, takePendingSystem, type HandOverTab, type PendingSettingsTarget } from "./handOver";

/**
 * The reconnect target (and, for the Connected apps tab, the tool system) handed to a
 * tab when it first draws. Read while rendering, taken once mounted, so a render that
 * is drawn twice still sees it.
 */
export function useHandedOver(tab: HandOverTab): { target: PendingSettingsTarget | null; system: string | null } {
  const [handed] = useState(() => {
    const target = peekPendingSettingsTarget();
    return { target: target?.tab === tab ? target : null, system: tab === "connected" ? peekPendingSystem() : null };
  });
  useEffect(() => {
    if (handed.target) takePendingSettingsTarget(tab);
    if (handed.system) takePendingSystem();
  }, [handed, tab]);
  return handed;
}
