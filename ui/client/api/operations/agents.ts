import { op, operation, type Body, type Id } from "../operation";
import type { Agent, FillinsSaved, KeepsWatch } from "../types";
import { readAgents, readMessagesReply } from "../replyShapes";

/** Agents, their skills, template link, routine, documents, SSH key and feed; agent templates. */
export const agentOperations = {
  listAgents: operation<Agent[]>(readAgents)("listAgents", () => ({})),
  getAgent: operation<Agent>()("getAgent", (id: Id) => ({ parameters: [id] })),
  createAgent: operation<Agent>()("createAgent", (body: Body) => ({ body })),
  updateAgent: operation<Agent>()("updateAgent", (id: Id, body: Body) => ({ parameters: [id], body })),
  deleteAgent: op("deleteAgent", (id: Id, reassignTo?: Id) => ({ parameters: [id], query: { reassign_to: reassignTo } })),
  listAgentSkills: op("listAgentSkills", (id: Id) => ({ parameters: [id] })),
  listTemplates: op("listTemplates", () => ({})),
  estimateTemplate: op("estimateTemplate", (slug: Id, body: Body) => ({ parameters: [slug], body })),
  getTemplate: op("getTemplate", (slug: Id) => ({ parameters: [slug] })),
  createFromTemplate: operation<Agent>()("createFromTemplate", (body: Body) => ({ body })),
  getAgentTemplate: op("getAgentTemplate", (id: Id) => ({ parameters: [id] })),
  updateTemplateFillins: operation<FillinsSaved>()("updateTemplateFillins", (id: Id, body: Body) => ({
    parameters: [id],
    body,
  })),
  unlinkTemplate: op("unlinkTemplate", (id: Id) => ({ parameters: [id] })),
  getRoutine: op("getRoutine", (id: Id) => ({ parameters: [id] })),
  patchRoutine: op("patchRoutine", (id: Id, item: Id, body: Body) => ({ parameters: [id, item], body })),
  addRoutine: op("addRoutine", (id: Id, body: Body) => ({ parameters: [id], body })),
  deleteRoutine: op("deleteRoutine", (id: Id, item: Id) => ({ parameters: [id, item] })),
  setKeepsWatch: operation<KeepsWatch>()("setKeepsWatch", (id: Id, enabled: boolean) => ({
    parameters: [id],
    body: { enabled },
  })),
  listAgentDocs: op("listAgentDocs", (id: Id) => ({ parameters: [id] })),
  getAgentDoc: op("getAgentDoc", (id: Id, slug: Id) => ({ parameters: [id, slug] })),
  createAgentDoc: op("createAgentDoc", (id: Id, body: Body) => ({ parameters: [id], body })),
  updateAgentDoc: op("updateAgentDoc", (id: Id, slug: Id, body: Body) => ({ parameters: [id, slug], body })),
  deleteAgentDoc: op("deleteAgentDoc", (id: Id, slug: Id) => ({ parameters: [id, slug] })),
  getAgentSshKey: op("getAgentSshKey", (id: Id) => ({ parameters: [id] })),
  generateAgentSshKey: op("generateAgentSshKey", (id: Id) => ({ parameters: [id] })),
  replaceAgentSshKey: op("replaceAgentSshKey", (id: Id) => ({ parameters: [id] })),
  /** Everything one agent said to the user across its conversations, newest last. */
  getUnifiedDmFeed: operation(readMessagesReply)("getUnifiedDmFeed", (agentId: Id, page: { limit?: number } = {}) => ({
    parameters: [agentId],
    query: { limit: page.limit },
  })),
};
