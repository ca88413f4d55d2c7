import { useEffect, useState } from "react";
import { apiClient } from "../api/apiClient";
import { Switch } from "../kit";
import { isEdgeNode, nodeSeen, type InferenceNode } from "./modelRules";
import { useSettingsData } from "../settings/settingsContext";

/** The inference nodes lending local models; administrators choose which are shared. */
export function NodesSection({ nodes, onChanged }: { nodes: InferenceNode[]; onChanged: () => void }) {
  const { isAdmin } = useSettingsData();
  const [line, setLine] = useState<string | null>(null);
  const [now, setNow] = useState(() => Date.now() / 1000);
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now() / 1000), 30_000);
    return () => clearInterval(timer);
  }, []);
  const share = async (node: InferenceNode, shared: boolean) => {
    setLine(null);
    try {
      await apiClient.setNodeShared(node.id, shared);
    } catch {
      setLine("Could not change sharing");
    }
    onChanged();
  };
  return (
    <section className="settings-section models-nodes" aria-labelledby="nodes-heading">
      <h4 id="nodes-heading">Inference nodes</h4>
      {line !== null ? (
        <p role="alert" className="usage-line usage-line--error">
          {line}
        </p>
      ) : null}
      <ul className="models-list">
        {nodes.map((node) => (
          <li key={node.id} className="models-row" data-node={node.id}>
            <span className="models-row__name">
              <span className={node.online ? "status-dot is-online" : "status-dot"} aria-hidden="true" />
              <strong>{node.name}</strong>
              <span className="people-badge">{node.shared ? "Shared" : "Mine"}</span>
            </span>
            <span className="usage-line">
              {(node.models ?? []).length > 0 ? (node.models ?? []).join(", ") : "no models"} · {nodeSeen(node, now)}
            </span>
            {isAdmin && node.editable && !isEdgeNode(node) ? (
              <Switch label="Shared" checked={node.shared === true} onCheckedChange={(on) => void share(node, on)} />
            ) : null}
          </li>
        ))}
      </ul>
    </section>
  );
}
