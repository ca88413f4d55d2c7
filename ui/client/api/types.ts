// The replies the screens read, with the fields they read. The platform may
// send more; what is not named here is left to the screen that needs it.

export type Fields = Readonly<Record<string, unknown>>;

export interface Me extends Fields {
  id: string | number;
  display_name?: string;
  email?: string;
  is_admin?: boolean;
  /** "admin" for an administrator of the organisation. */
  role?: string;
}

export interface Agent extends Fields {
  id: string;
  name: string;
  tool_allowlist?: readonly string[] | null;
}

export interface Channel extends Fields {
  id: string;
  name: string;
  description?: string;
}

export interface Thread extends Fields {
  id: string;
  title?: string;
}

export interface Session extends Fields {
  id: string;
  title?: string | null;
  agent_id?: string | null;
}

export interface ChannelMembers extends Fields {
  members: readonly Fields[];
}

export interface ThreadPost extends Fields {
  attachments_rejected?: readonly Fields[];
}

export interface QueuedReply extends Fields {
  fired_now?: boolean;
}

export interface Settled extends Fields {
  settled: string;
}

export interface Providers extends Fields {
  providers: readonly { id: string; name: string; models: readonly string[]; is_default?: boolean }[];
}

export interface Canonicals extends Fields {
  canonicals: readonly Fields[];
}

export interface DialectGuess extends Fields {
  dialect?: string | null;
  confidence?: string;
  reason?: string;
}

export interface MediaGuesses extends Fields {
  results: readonly {
    model: string;
    image: { accepted: boolean; reason: string };
    video: { accepted: boolean; reason: string };
  }[];
}

export interface People extends Fields {
  users: readonly { id: string; display_name: string; email: string; disabled?: boolean }[];
}

export interface InviteLink extends Fields {
  link: string;
}

export interface TeamPost extends Fields {
  message_id: string;
  woke: readonly string[];
  not_members: readonly string[];
  unwoken: readonly { id: string; reason: string }[];
}

export interface TeamConversations extends Fields {
  conversations: readonly Fields[];
}

export interface AgentWideTopics extends Fields {
  topics: readonly Fields[];
}

export interface PairingCode extends Fields {
  code: string;
  expires_in: number;
  grants_session: boolean;
}

export interface SignedOut extends Fields {
  revoked: number;
}

export interface Improvements extends Fields {
  proposals: readonly Fields[];
}

export interface Voices extends Fields {
  en: readonly { id: string; label: string }[];
  es: readonly { id: string; label: string }[];
  defaults: { en?: string; es?: string };
}

export interface MyUsage extends Fields {
  enabled: boolean;
}

export interface KeepsWatch extends Fields {
  enabled: boolean;
}

export interface FillinsSaved extends Fields {
  warning_messages?: readonly string[];
}

export interface CalendarsInUse extends Fields {
  calendars: readonly Fields[];
}

export interface CalendarGrants extends Fields {
  grants: Fields;
}

export interface SignInStart extends Fields {
  attempt_id: string;
  redirect_url: string;
}

export interface SignInCheck extends Fields {
  state: string;
  tc_connection?: Fields | null;
  reason?: string | null;
  missing_scopes?: readonly string[];
}

export interface WhatsAppPairing extends Fields {
  status: string;
  qr?: string | null;
}

export interface WhatsAppVerification extends Fields {
  code: string;
  /** Seconds since the epoch. */
  expires_at: number;
}

export interface ScheduledSend extends Fields {
  state: string;
}

export interface SendCancelled extends Fields {
  result: string;
}

export interface ChatForgotten extends Fields {
  /** How many messages could not be removed yet. */
  kept: number;
}

export interface Availability extends Fields {
  available?: boolean;
  enabled?: boolean;
}
