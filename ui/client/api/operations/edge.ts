import { op, operation, type Id } from "../operation";
import type { PairingCode, SignedOut } from "../types";

/** This account's computers, their voice rules and pairing; the voice profiles they recognise. */
export const edgeOperations = {
  listEdgeComputers: op("listEdgeComputers", () => ({})),
  listVoiceProfiles: op("listVoiceProfiles", () => ({})),
  renameVoiceProfile: op("renameVoiceProfile", (id: Id, name: string) => ({ parameters: [id], body: { name } })),
  deleteVoiceProfile: op("deleteVoiceProfile", (id: Id) => ({ parameters: [id] })),
  getVoiceRules: op("getVoiceRules", (computerId: Id) => ({ parameters: [computerId] })),
  checkVoiceRules: op("checkVoiceRules", (computerId: Id, rules: readonly unknown[]) => ({
    parameters: [computerId],
    body: { rules },
  })),
  putVoiceRules: op("putVoiceRules", (computerId: Id, rules: readonly unknown[], idleMinutes?: number) => ({
    parameters: [computerId],
    body: { rules, idle_minutes: idleMinutes },
  })),
  createEdgePairingCode: operation<PairingCode>()("createEdgePairingCode", () => ({})),
  signOutEdgeComputer: operation<SignedOut>()("signOutEdgeComputer", (computerId: Id) => ({ parameters: [computerId] })),
};
