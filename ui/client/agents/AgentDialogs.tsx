import type { Agent } from "../api/types";
import { TemplateGallery } from "../templates/TemplateGallery";
import { AgentEditor } from "./AgentEditor";

/** Which agent dialog is open: the "New agent" gallery, an agent's settings, or the page of the template it follows. */
export type AgentDialogRequest =
  | { kind: "gallery" }
  | { kind: "editor"; agentId: string }
  | { kind: "page"; agentId: string; slug: string; version: number; name: string };

export interface AgentDialogsProps {
  request: AgentDialogRequest;
  agents: readonly Agent[];
  onRequest: (request: AgentDialogRequest | null) => void;
  /** The rail's agents changed: read them again. */
  onAgentsChanged: () => void;
  /** Opens the agent's conversations. */
  onWrite: (agentId: string) => void;
}

/** The shell's agent dialogs, one at a time, handing over to each other. */
export function AgentDialogs({ request, agents, onRequest, onAgentsChanged, onWrite }: AgentDialogsProps) {
  const close = () => onRequest(null);
  const editor = (agentId: string, onBack?: () => void) => (
    <AgentEditor
      key={agentId}
      agentId={agentId}
      agents={agents}
      onBack={onBack}
      onClose={close}
      onSaved={() => {
        onAgentsChanged();
        close();
      }}
      onChanged={onAgentsChanged}
      onDeleted={() => {
        onAgentsChanged();
        close();
      }}
      onViewTemplate={(template) => onRequest({ kind: "page", agentId, ...template })}
    />
  );
  if (request.kind === "editor") return editor(request.agentId);
  return (
    <TemplateGallery
      key={request.kind === "page" ? `page:${request.slug}` : "gallery"}
      agents={agents}
      pageOnly={request.kind === "page" ? { slug: request.slug, version: request.version, name: request.name } : undefined}
      renderBlank={(back) => editor("new", back)}
      onCreated={onAgentsChanged}
      onWrite={(agentId) => {
        close();
        onWrite(agentId);
      }}
      onOpenSettings={(agentId) => onRequest({ kind: "editor", agentId })}
      onClose={() => (request.kind === "page" ? onRequest({ kind: "editor", agentId: request.agentId }) : close())}
    />
  );
}
