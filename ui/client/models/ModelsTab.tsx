import { useCallback, useEffect, useState, type ReactNode } from "react";
import { apiClient } from "../api/apiClient";
import { isPlainObject } from "../kit/isPlainObject";
import { useRequestGuard } from "../kit/useRequestGuard";
import { useSettingsData } from "../settings/settingsContext";
import { ComputersSection } from "./ComputersSection";
import { DecisionModelsSection } from "./DecisionModelsSection";
import type { InferenceNode } from "./modelRules";
import { NodesSection } from "./NodesSection";
import { ProvidersSection } from "./ProvidersSection";

/**
 * The models tab, in its order: providers (with the aliases), decision models, prices
 * (administrators; drawn by the dialog's prices section), inference nodes, edge computers.
 */
export function ModelsTab({ prices }: { prices?: ReactNode }) {
  const { isAdmin } = useSettingsData();
  const begin = useRequestGuard();
  const [nodes, setNodes] = useState<InferenceNode[]>([]);
  const loadNodes = useCallback(async () => {
    const current = begin();
    try {
      const answer = await apiClient.listNodes();
      const list = isPlainObject(answer) && Array.isArray(answer.nodes) ? answer.nodes.filter(isPlainObject) : [];
      if (current()) setNodes(list as unknown as InferenceNode[]);
    } catch {
      if (current()) setNodes([]);
    }
  }, [begin]);
  useEffect(() => {
    void loadNodes();
  }, [loadNodes]);
  return (
    <div className="models-tab">
      <ProvidersSection nodes={nodes} />
      <DecisionModelsSection />
      {isAdmin ? prices : null}
      <NodesSection nodes={nodes} onChanged={() => void loadNodes()} />
      <ComputersSection />
    </div>
  );
}
