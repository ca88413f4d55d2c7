import { setCurrentAgent } from "./currentAgent";
import { named } from "./operation";
import { accountOperations } from "./operations/account";
import { agentOperations } from "./operations/agents";
import { channelOperations } from "./operations/channels";
import { connectionOperations } from "./operations/connections";
import { edgeOperations } from "./operations/edge";
import { homeOperations } from "./operations/home";
import { inboxOperations } from "./operations/inbox";
import { chatOperations, whatsappOperations } from "./operations/messaging";
import { modelOperations } from "./operations/models";
import { peopleOperations } from "./operations/people";
import { sessionOperations } from "./operations/sessions";
import { speechOperations } from "./operations/speech";
import {
  teamCalendarOperations,
  teamChannelOperations,
  teamMemberOperations,
  teamOperations,
  teamWhatsAppOperations,
} from "./operations/teams";
import { toolServerOperations } from "./operations/toolServers";
import { workflowOperations } from "./operations/workflows";

/**
 * The web client's REST client: one operation per platform call, each built
 * from the route of the same name in routes.js. The domains live in
 * operations/; the nested groups keep their own names.
 */
export const apiClient = {
  ...agentOperations,
  ...channelOperations,
  ...inboxOperations,
  ...sessionOperations,
  ...homeOperations,
  ...accountOperations,
  ...speechOperations,
  ...modelOperations,
  ...peopleOperations,
  ...teamOperations,
  ...edgeOperations,
  ...workflowOperations,
  ...connectionOperations,
  ...toolServerOperations,
  /** Chooses the agent later requests act for; sends nothing. */
  setCurrentAgent: named("setCurrentAgent", setCurrentAgent),
  teams: teamMemberOperations,
  teamChannels: teamChannelOperations,
  teamCalendar: teamCalendarOperations,
  teamWhatsApp: teamWhatsAppOperations,
  whatsapp: whatsappOperations,
  chats: chatOperations,
};

export type ApiClient = typeof apiClient;
