// What one displayed row of a conversation holds. Rows are made from the
// server's messages by the feed assembly and drawn by `MessageRow`.

export type ViewMode = "chat" | "transcript";

export interface FeedAuthor {
  id: string | null;
  name: string;
  avatar: string | null;
}

export type AsideKind = "outcome" | "challenge" | "silence" | "abnormal" | "resume" | "limit";

export interface Aside {
  kind: AsideKind;
  label: string;
  body: string;
}

export interface Usage {
  input: number;
  output: number;
}

export interface FallbackModel {
  model: string;
  category: string;
}

export interface Deliverable {
  id: string;
  filename: string;
  size: number | null;
}

export interface RowAttachment {
  kind: string;
  name: string;
  path: string;
  sessionId: string | null;
}

export interface ReplyQuote {
  messageId: number;
  excerpt: string;
  selected: boolean;
}

export interface Boundary {
  label: string;
  corrected: boolean;
  onUndo: (() => void) | null;
  onOpen: (() => void) | null;
}

export interface FeedRow {
  key: string;
  id: number | null;
  author: FeedAuthor;
  self: boolean;
  aside: Aside | null;
  time: string;
  at: string;
  content: string;
  blocks: readonly unknown[];
  turnEnd: boolean;
  speakable: boolean;
  speakText: string;
  usage: Usage | null;
  usageOnly: boolean;
  model: string | null;
  fellBackFrom: readonly FallbackModel[];
  failed: boolean;
  stopped: boolean;
  workSessionId: string | null;
  deliverables: readonly Deliverable[];
  attachments: readonly RowAttachment[];
  sessionId: string | null;
  awaitingReply: boolean;
  replyTo: ReplyQuote | null;
  viaWhatsApp: boolean;
  waDelivery: string | null;
  boundary: Boundary | null;
  continuation: boolean;
  streaming: boolean;
  declined: boolean;
}
