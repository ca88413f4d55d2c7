/** Where one approval on screen stands in the user's decision. */
export type ApprovalPhase =
  | "checking"
  | "ready"
  | "sending"
  | "waiting"
  | "recorded"
  | "done"
  | "failed"
  | "unknown"
  | "offline"
  | "unavailable"
  | "denied";

export type ApprovalChoice = "approve" | "reject";

/** The server's approval record, or an inbox item turned into the same shape. */
export interface ApprovalRecord {
  id: string;
  tool_name: string;
  agent_id?: string;
  description: string;
  details: Record<string, unknown>;
  mode: "sync" | "async";
  status: string;
  created_at?: string;
  session_id?: string;
  settled_by?: string;
  settled_at?: string;
}

/** An approval as the inbox lists it. */
export interface ApprovalInboxItem {
  action_id: string;
  tool_name?: string;
  agent_id?: string;
  description?: string;
  details?: unknown;
  mode?: string;
  session_id?: string;
  last_active?: string;
  [field: string]: unknown;
}

/** What the store keeps for one approval; fields are absent until they mean something. */
export interface ApprovalEntry {
  phase?: ApprovalPhase;
  choice?: ApprovalChoice;
  decision?: number;
  attempt?: number;
  read?: number;
  card?: ApprovalRecord;
  item?: ApprovalInboxItem;
  scope?: string;
  inline?: boolean;
  redacted?: boolean;
  recorded?: boolean;
  blocked?: boolean;
  dismissed?: boolean;
  originSession?: string;
  reviewed?: boolean;
  detail?: string;
}

/** The approvals service: the server's read without cache and the decision. */
export interface ApprovalsService {
  getApproval(id: string, onUnauthorized?: () => void): Promise<unknown>;
  settleApproval(id: string, choice: ApprovalChoice): Promise<unknown>;
}
