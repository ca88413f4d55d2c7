import { buildCatalogs } from "./buildCatalogs";
import { approvals } from "./messages/approvals";
import { common } from "./messages/common";
import { connect } from "./messages/connect";
import { connection } from "./messages/connection";
import { mail } from "./messages/mail";
import { conversation } from "./messages/conversation";
import { mission } from "./messages/mission";
import { panel } from "./messages/panel";
import { settings } from "./messages/settings";
import { shell } from "./messages/shell";
import { teamCalendar } from "./messages/teamCalendar";
import { teams } from "./messages/teams";
import { tools } from "./messages/tools";
import { whatsapp } from "./messages/whatsapp";
import { agentEditor } from "./messages/agentEditor";
import { templates } from "./messages/templates";

/** The web client's own catalogs; the desktop layer's texts arrive as extra messages. */
export const webCatalogs = buildCatalogs({ common, connection, conversation, panel, shell, tools, approvals, settings, teams, teamCalendar, connect, mission, mail, whatsapp, agentEditor, templates });
