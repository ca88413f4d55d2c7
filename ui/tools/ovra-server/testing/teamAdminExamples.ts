import type { ExampleCall } from "./replyExamples";

// Example replies of making teams, their members, agents and invitations, a team agent's
// settings and its WhatsApp number (see replyExamples.ts for the form).

const crew = "/teams/team-crew";
const harbor = `${crew}/agents/team-agent-harbor`;
const whatsapp = `${harbor}/whatsapp`;
const invite = { id: "", kind: "", address: "", display_name: "", status: "", created_at: "", expires_at: "", used_at: null, can_copy: true };
const shared = { invite, link: "", message: "" };
const number = { account_id: "", number: "", status: "", who: "", allowed: [""], blocked: [""], teammates: [{ user_id: "", number: "" }] };
const group = { jid: "", subject: "", size: null, allowed: true, channel_id: null };
const teamAgent = { id: "", name: "", manager_user_id: "" };
const settings = {
  name: "",
  avatar: "",
  purpose: "",
  system_prompt: "",
  models: [],
  heartbeat: {},
  notify_channel_id: "",
  shared_models: [""],
  notify_channels: [{ id: "", name: "" }],
  notify_channel_lost: true,
};

export const TEAM_ADMIN_EXAMPLES: Record<string, ExampleCall> = {
  "teams.create": { method: "POST", path: "/teams", body: { name: "Harbour Café" }, status: 201, example: { id: "", name: "" } },
  createTeam: { method: "POST", path: "/admin/teams", body: { name: "Night desk" }, status: 201, example: { id: "", name: "" } },
  addTeamMember: { method: "POST", path: `/admin${crew}/members`, body: { user_id: "user-ben" }, status: 201, example: { added: "" } },
  "teams.remove": { method: "DELETE", path: `${crew}/members/user-marta`, body: { new_manager_for: { "team-agent-atlas": "user-ana" } }, example: { removed: "" } },
  "teams.remove needs_manager": {
    method: "DELETE",
    path: `${crew}/members/user-marta`,
    body: { new_manager_for: {} },
    status: 409,
    example: { detail: "", code: "", needs_manager: [{ agent_id: "", name: "" }] },
  },
  createTeamAgent: { method: "POST", path: `${crew}/agents`, body: { name: "Dock", manager_user_id: "user-marta" }, status: 201, example: teamAgent },
  setTeamAgentManager: { method: "PUT", path: `${crew}/agents/team-agent-quill/manager`, body: { user_id: "user-ana" }, example: teamAgent },
  "teams.invites": { method: "GET", path: `${crew}/invites`, example: { invites: [invite] } },
  "teams.createInvite": { method: "POST", path: `${crew}/invites`, body: { kind: "phone", address: "55 1234 5678", display_name: "Rosa" }, status: 201, example: shared },
  "teams.inviteLink": { method: "GET", path: `${crew}/invites/invite-luis/link`, example: { link: "" } },
  "teams.resendInvite": { method: "POST", path: `${crew}/invites/invite-luis/resend`, status: 201, example: shared },
  "teams.revokeInvite": { method: "DELETE", path: `${crew}/invites/invite-luis`, example: { revoked: "" } },
  getTeamAgentSettings: { method: "GET", path: `${harbor}/settings`, example: settings },
  editTeamAgentSettings: { method: "PATCH", path: `${harbor}/settings`, body: {}, example: settings },
  "teamWhatsApp.get": { method: "GET", path: whatsapp, example: { account: number } },
  "teamWhatsApp.link": { method: "POST", path: whatsapp, body: {}, status: 201, example: { account: number } },
  "teamWhatsApp.pair": { method: "GET", path: `${whatsapp}/pair`, example: { status: "", qr: null } },
  "teamWhatsApp.status": { method: "GET", path: `${whatsapp}/status`, example: { status: "", linked_number: "" } },
  "teamWhatsApp.unlink": { method: "DELETE", path: whatsapp, example: { unlinked: true } },
  "teamWhatsApp.setAccess": { method: "PUT", path: `${whatsapp}/access`, body: { who: "listed", allowed: ["+52 55 1111 2222"], blocked: [] }, example: { account: number } },
  "teamWhatsApp.contacts": { method: "GET", path: `${whatsapp}/contacts`, example: { contacts: [{ contact_id: "", name: "", number: "" }] } },
  "teamWhatsApp.groups": { method: "GET", path: `${whatsapp}/groups`, example: { groups: [group] } },
  "teamWhatsApp.setGroup": { method: "PUT", path: `${whatsapp}/groups/120363000000000002%40g.us`, body: { allowed: true }, example: { ...group, channel_id: "" } },
  "teamWhatsApp.me": { method: "GET", path: `${whatsapp}/me`, example: { number: "", connected: true, mine: null } },
  "teamWhatsApp.verifyMe": { method: "POST", path: `${whatsapp}/me/verify`, example: { code: "", expires_at: 1 } },
  "teamWhatsApp.forgetMe": { method: "DELETE", path: `${whatsapp}/me`, example: { forgotten: true } },
};
