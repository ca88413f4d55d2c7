// WhatsApp numbers of the demo account: linking walks qr → connecting → open when the
// control surface says so, verification hands out a code, and each number keeps who may
// be read and sent to and the chats read so far.
import { HttpFailure, isPlainObject, ok } from "../http";
import type { Handler, Call } from "../rest";
import type { Store } from "../store";

type Mode = "dedicated" | "self_chat" | "shared";
const MODES: readonly Mode[] = ["dedicated", "self_chat", "shared"];
const STATUSES = ["open", "connecting", "qr", "unpaired", "closed", "logged_out", "banned", "duplicate"];

export interface WhatsAppAccount {
  account_id: string;
  label: string;
  mode: Mode;
  status: string;
  linked_number: string | null;
  owner_number: string | null;
  owner_verified: boolean;
  owner_paused: boolean;
  disabled_paused: boolean;
  agents: { agent_id: string; is_default: boolean }[];
  approve_from_whatsapp: boolean;
  send_all_approvals: boolean;
  approvals_paused_until: number | null;
}

interface AccessEntry {
  effect: "allow" | "deny";
  target: string;
  label: string;
}

interface AccountChats {
  read: AccessEntry[];
  send: AccessEntry[];
  chats: { chat_id: string; chat_name: string; last_ts: number }[];
  retention_days: number;
}

interface WhatsAppState {
  accounts: WhatsAppAccount[];
  chats: Map<string, AccountChats>;
  nextAccount: number;
  /** Bumped on every code handed out, so each code differs. */
  codes: number;
  /** A refusal the next pairing answers with ("already_paired", "banned" …), set by the control surface. */
  pairRefusal: string | null;
}

const GROUPS = [
  { target: "120363041234567890@g.us", label: "Family" },
  { target: "120363049876543210@g.us", label: "Climbing club" },
];

const DEMO_TIME = 1_767_000_000;

function account(fields: Partial<WhatsAppAccount> & Pick<WhatsAppAccount, "account_id" | "label" | "mode" | "status">): WhatsAppAccount {
  return {
    linked_number: null,
    owner_number: null,
    owner_verified: false,
    owner_paused: false,
    disabled_paused: false,
    agents: [],
    approve_from_whatsapp: false,
    send_all_approvals: false,
    approvals_paused_until: null,
    ...fields,
  };
}

function emptyChats(): AccountChats {
  return { read: [], send: [], chats: [], retention_days: 30 };
}

function initialState(): WhatsAppState {
  const accounts = [
    account({
      account_id: "wa-line",
      label: "Ovra line",
      mode: "dedicated",
      status: "open",
      linked_number: "+52 55 1234 5678",
      owner_number: "+52 55 8765 4321",
      owner_verified: true,
      agents: [{ agent_id: "agent-ovra", is_default: true }],
      approve_from_whatsapp: true,
    }),
    account({ account_id: "wa-phone", label: "My phone", mode: "self_chat", status: "closed", linked_number: "+52 55 2222 3333" }),
    account({ account_id: "wa-desk", label: "Front desk", mode: "shared", status: "open", linked_number: "+52 33 4444 5555" }),
  ];
  const chats = new Map(accounts.map((entry) => [entry.account_id, emptyChats()]));
  chats.get("wa-line")!.chats.push(
    { chat_id: "5215511112222@s.whatsapp.net", chat_name: "Ana López", last_ts: DEMO_TIME },
    { chat_id: "120363041234567890@g.us", chat_name: "Family", last_ts: DEMO_TIME - 3600 },
  );
  chats.get("wa-desk")!.read.push({ effect: "allow", target: "5215511112222@s.whatsapp.net", label: "Ana López" });
  return { accounts, chats, nextAccount: 1, codes: 0, pairRefusal: null };
}

const states = new WeakMap<object, WhatsAppState>();

function stateOf(store: Store): WhatsAppState {
  let state = states.get(store.data);
  if (!state) {
    state = initialState();
    states.set(store.data, state);
  }
  return state;
}

function body(call: Call): Record<string, unknown> {
  if (!isPlainObject(call.body)) throw new HttpFailure(422, "Expected a JSON object");
  return call.body;
}

function accountOf(call: Call): WhatsAppAccount {
  const found = stateOf(call.store).accounts.find((candidate) => candidate.account_id === call.params.account);
  if (!found) throw new HttpFailure(404, "not_found");
  return found;
}

function chatsOf(call: Call): AccountChats {
  if (call.params.channel !== "whatsapp") throw new HttpFailure(404, "not_found");
  const found = accountOf(call);
  const state = stateOf(call.store);
  let chats = state.chats.get(found.account_id);
  if (!chats) {
    chats = emptyChats();
    state.chats.set(found.account_id, chats);
  }
  return chats;
}

function labelOf(body: Record<string, unknown>): string {
  const label = typeof body.label === "string" ? body.label.trim() : "";
  if (label === "") throw new HttpFailure(422, "label_required");
  if (label.length > 80) throw new HttpFailure(422, "label is at most 80 characters");
  return label;
}

function digitsOf(phone: unknown): string {
  const digits = typeof phone === "string" ? phone.replace(/[\s()+-]/g, "") : "";
  if (!/^\d{8,15}$/.test(digits)) throw new HttpFailure(422, "bad_phone");
  return digits;
}

const contactName = (digits: string) => `Contact ${digits.slice(-4)}`;

function accessEntry(chats: AccountChats, raw: unknown, groups: typeof GROUPS): AccessEntry {
  if (!isPlainObject(raw) || (raw.effect !== "allow" && raw.effect !== "deny")) throw new HttpFailure(422, "Each entry needs an effect");
  if (raw.everyone === true) return { effect: "allow", target: "*", label: "Everyone" };
  if (raw.phone !== undefined) {
    const digits = digitsOf(raw.phone);
    return { effect: "allow", target: `${digits}@s.whatsapp.net`, label: contactName(digits) };
  }
  if (raw.group !== undefined) {
    const group = groups.find((candidate) => candidate.target === raw.group);
    if (!group) throw new HttpFailure(422, "unknown_group");
    return { effect: "allow", ...group };
  }
  const known = [...chats.read, ...chats.send].find((entry) => entry.target === raw.target);
  if (!known) throw new HttpFailure(422, "unknown_target");
  return { effect: raw.effect, target: known.target, label: known.label };
}

function nextCode(state: WhatsAppState): string {
  state.codes += 1;
  return String(400000 + state.codes * 7919).slice(-6);
}

export const whatsappHandlers: Record<string, Handler> = {
  "whatsapp.availability": () =>
    ok({
      enabled: true,
      attachments_enabled: false,
      unconfined_on_install: 1,
      unconfined_agents: [{ agent_id: "agent-forge", name: "Forge" }],
      unconfined_reason: "Forge can run commands on a computer, so it needs a confined setup first.",
    }),
  "whatsapp.listAccounts": (call) => ok({ accounts: stateOf(call.store).accounts }),
  "whatsapp.createAccount": (call) => {
    const given = body(call);
    const label = labelOf(given);
    if (!MODES.includes(given.mode as Mode)) throw new HttpFailure(422, "bad_mode");
    const state = stateOf(call.store);
    const created = account({ account_id: `wa-new-${state.nextAccount++}`, label, mode: given.mode as Mode, status: "unpaired" });
    state.accounts.push(created);
    state.chats.set(created.account_id, emptyChats());
    return { status: 201, body: created };
  },
  "whatsapp.patchAccount": (call) => {
    const found = accountOf(call);
    found.label = labelOf(body(call));
    return ok(found);
  },
  "whatsapp.deleteAccount": (call) => {
    const found = accountOf(call);
    const state = stateOf(call.store);
    state.accounts = state.accounts.filter((candidate) => candidate !== found);
    state.chats.delete(found.account_id);
    return ok({ deleted: found.account_id });
  },
  "whatsapp.pair": (call) => {
    const found = accountOf(call);
    const state = stateOf(call.store);
    if (state.pairRefusal !== null) {
      const code = state.pairRefusal;
      state.pairRefusal = null;
      throw new HttpFailure(409, code);
    }
    if (found.status === "open") return ok({ status: "open", qr: null });
    if (found.status === "banned") throw new HttpFailure(409, "banned");
    found.status = "qr";
    state.codes += 1;
    return ok({ status: "qr", qr: `ovra-link:${found.account_id}:${state.codes}` });
  },
  "whatsapp.status": (call) => {
    const found = accountOf(call);
    return ok({ status: found.status, owner_verified: found.owner_verified, linked_number: found.linked_number });
  },
  "whatsapp.startVerification": (call) => {
    const found = accountOf(call);
    if (found.mode !== "dedicated") throw new HttpFailure(409, "wrong_mode");
    if (found.status !== "open") throw new HttpFailure(409, "not_paired");
    return ok({ code: nextCode(stateOf(call.store)), expires_at: Math.floor(Date.now() / 1000) + 15 * 60 });
  },
  "whatsapp.setAgents": (call) => {
    const found = accountOf(call);
    const agents = body(call).agents;
    if (!Array.isArray(agents) || !agents.every((entry) => isPlainObject(entry) && typeof entry.agent_id === "string")) {
      throw new HttpFailure(422, "agents must be a list of {agent_id, is_default}");
    }
    const ids = agents.map((entry) => entry.agent_id as string);
    if (new Set(ids).size !== ids.length) throw new HttpFailure(422, "an agent can be listed once");
    if (ids.some((id) => !call.store.data.agents.some((agent) => agent.id === id))) throw new HttpFailure(404, "not_found");
    if (ids.length > 0 && agents.filter((entry) => entry.is_default === true).length !== 1) {
      throw new HttpFailure(422, "exactly one agent must be the default");
    }
    found.agents = agents.map((entry) => ({ agent_id: entry.agent_id as string, is_default: entry.is_default === true }));
    return ok(found);
  },
  "whatsapp.setSwitches": (call) => {
    const found = accountOf(call);
    const given = Object.entries(body(call));
    if (given.length !== 1 || typeof given[0]![1] !== "boolean") throw new HttpFailure(422, "Send one switch with a true or false value");
    const [key, value] = given[0] as [string, boolean];
    if (key === "approvals_paused") {
      if (value) throw new HttpFailure(422, "policy_not_allowed");
      found.approvals_paused_until = null;
    } else if (key === "approve_from_whatsapp" || key === "send_all_approvals" || key === "owner_paused") {
      found[key] = value;
    } else {
      throw new HttpFailure(422, `No switch "${key}"`);
    }
    return ok(found);
  },

  "chats.access": (call) => {
    const chats = chatsOf(call);
    return ok({ read: chats.read, send: chats.send, applied: true });
  },
  "chats.putAccess": (call) => {
    const chats = chatsOf(call);
    const which = call.params.which;
    if (which !== "read" && which !== "send") throw new HttpFailure(404, "No such list");
    const entries = body(call).entries;
    if (!Array.isArray(entries)) throw new HttpFailure(422, "entries must be a list");
    const next = entries.map((entry) => accessEntry(chats, entry, GROUPS));
    chats[which] = next.filter((entry, index) => next.findIndex((other) => other.target === entry.target) === index);
    // The WhatsApp service takes a change on its next connection; a closed number has not yet.
    return ok({ read: chats.read, send: chats.send, applied: accountOf(call).status === "open" });
  },
  "chats.groups": (call) => {
    chatsOf(call);
    return ok(GROUPS);
  },
  "chats.lookup": (call) => {
    chatsOf(call);
    const digits = digitsOf(body(call).phone);
    if (digits.endsWith("0000")) throw new HttpFailure(404, "not_on_whatsapp");
    return ok({ label: contactName(digits), phone: `+${digits}` });
  },
  "chats.chatsRead": (call) => {
    const chats = chatsOf(call);
    return ok({ chats: chats.chats, retention_days: chats.retention_days });
  },
  "chats.forget": (call) => {
    const chats = chatsOf(call);
    const before = chats.chats.length;
    chats.chats = chats.chats.filter((chat) => chat.chat_id !== call.params.chat);
    if (chats.chats.length === before) throw new HttpFailure(404, "not_found");
    return ok({ kept: 0 });
  },
  "chats.setRetention": (call) => {
    const chats = chatsOf(call);
    const days = body(call).days;
    if (typeof days !== "number" || !Number.isInteger(days) || days < 7 || days > 365) throw new HttpFailure(422, "days must be a whole number from 7 to 365");
    chats.retention_days = days;
    return ok({ retention_days: days });
  },
};

/**
 * The control surface's say over a pairing: the account (by id, else the newest) moves
 * to the given status, turns verified, or its next pairing is refused with a code.
 */
export function steerWhatsApp(store: Store, given: Record<string, unknown>): Record<string, unknown> {
  const state = stateOf(store);
  const target =
    typeof given.account_id === "string" ? state.accounts.find((candidate) => candidate.account_id === given.account_id) : state.accounts.at(-1);
  if (!target) throw new HttpFailure(404, "No such WhatsApp account");
  if (given.status !== undefined) {
    if (typeof given.status !== "string" || !STATUSES.includes(given.status)) throw new HttpFailure(400, `status is one of ${STATUSES.join(", ")}`);
    target.status = given.status;
    if (given.status === "open" && target.linked_number === null) target.linked_number = "+52 55 9000 0001";
  }
  if (given.owner_verified === true) {
    target.owner_verified = true;
    target.owner_number = target.owner_number ?? "+52 55 9000 0002";
  }
  if (given.pair_error !== undefined) {
    if (given.pair_error !== null && typeof given.pair_error !== "string") throw new HttpFailure(400, "pair_error is a code or null");
    state.pairRefusal = given.pair_error;
  }
  return { account: target };
}
