import type { Reply, Unlisten } from "../desktopCommands";
import { isPlainObject } from "../../client/kit/isPlainObject";

/** The part of the desktop commands the bridge needs; tests hand in a fake. */
export interface BridgeCommands {
  edgeCall(op: string, params?: unknown): Promise<Reply>;
  ovraHttpConfirmed(request: unknown): Promise<Reply>;
  onEdgeEvent(handler: (event: unknown) => void): Promise<Unlisten>;
  onEdgeConnection(handler: (connected: boolean) => void): Promise<Unlisten>;
}

export type ReplyObject = Record<string, unknown>;

/** A reply as an object; a rejected call reads as a refusal without text. */
export async function callAgent(commands: BridgeCommands, op: string, params: unknown): Promise<ReplyObject> {
  try {
    const reply = await commands.edgeCall(op, params);
    return isPlainObject(reply) ? reply : {};
  } catch {
    return { ok: false };
  }
}

export function errorText(reply: ReplyObject, fallback: string): string {
  return typeof reply.error === "string" && reply.error !== "" ? reply.error : fallback;
}
