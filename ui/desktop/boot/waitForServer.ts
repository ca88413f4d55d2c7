import { isPlainObject } from "../../client/kit/isPlainObject";
import { edgeCall } from "../desktopCommands";

export const ADDRESS_WAIT_TRIES = 60;
export const ADDRESS_WAIT_MS = 500;

async function ask(op: string): Promise<Record<string, unknown> | null> {
  try {
    const reply = await edgeCall(op);
    return isPlainObject(reply) && reply.ok === true ? reply : null;
  } catch {
    return null;
  }
}

/**
 * After the setup commit the agent restarts onto the new address. It serves it once its
 * status no longer lists "ovra_api" as waiting for a restart and its configuration holds
 * exactly that address; an agent that never gets there within the tries is a failure.
 */
export async function waitForServer(address: string): Promise<boolean> {
  for (let attempt = 0; attempt < ADDRESS_WAIT_TRIES; attempt += 1) {
    const status = await ask("status");
    const pending = status?.restart_pending;
    if (Array.isArray(pending) && !pending.includes("ovra_api")) {
      const config = await ask("config.get");
      const values = config?.values;
      if (isPlainObject(values) && values.ovra_api === address) return true;
    }
    await new Promise((done) => setTimeout(done, ADDRESS_WAIT_MS));
  }
  return false;
}
