import { isPlainObject } from "../../client/kit/isPlainObject";
import type { TranslateFunction } from "../../client/i18n/types";
import { readReply, type Reply } from "../desktopCommands";

// Starts a folder conversation for an agent: the agent must follow that agent first (the
// chooser lends the folder to whatever it follows), so the flow opens it and waits.

export const NEW_FOLDER_CHECKS = 30;
export const NEW_FOLDER_CHECK_MS = 100;

export interface NewFolderCommands {
  edgeSession(): Promise<Reply>;
  edgeCall(op: string, params: unknown): Promise<Reply>;
  folderPick(): Promise<Reply>;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

async function followedAgent(commands: NewFolderCommands): Promise<string | null> {
  try {
    const session = await commands.edgeSession();
    return isPlainObject(session) && session.agent_id !== undefined && session.agent_id !== null
      ? String(session.agent_id)
      : null;
  } catch {
    return null;
  }
}

async function settled(call: () => Promise<Reply>, fallback: string) {
  try {
    return readReply(await call(), fallback);
  } catch {
    return { kind: "refused" as const, message: fallback };
  }
}

/** Runs the flow; the answer is the notice to show, or null. */
export async function runNewFolderFlow(agentId: string, commands: NewFolderCommands, t: TranslateFunction): Promise<string | null> {
  if ((await followedAgent(commands)) !== agentId) {
    const opened = await settled(
      () => commands.edgeCall("conversation.open", { agent_id: agentId }),
      t("desktop.newFolder.agentNotOpened"),
    );
    if (opened.kind === "refused") return opened.message;
    let moved = false;
    for (let check = 0; check < NEW_FOLDER_CHECKS && !moved; check += 1) {
      if (check > 0) await sleep(NEW_FOLDER_CHECK_MS);
      moved = (await followedAgent(commands)) === agentId;
    }
    if (!moved) return t("desktop.newFolder.notMoved");
  }
  const picked = await settled(() => commands.folderPick(), t("desktop.strip.folderNotUsed"));
  return picked.kind === "refused" ? picked.message : null;
}
