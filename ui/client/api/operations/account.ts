import { named, op, sendCall, type Body, type Id } from "../operation";
import { noteSignedInUser } from "../signInGeneration";
import type { Me } from "../types";

/** Reading the signed-in user notes who it is, so a change of user starts a new sign-in generation. */
async function getMe<T = Me>(): Promise<T> {
  const me = await sendCall<T>("getMe");
  const id = (me as { id?: unknown } | null | undefined)?.id;
  if (typeof id === "string" || typeof id === "number") noteSignedInUser(String(id));
  return me;
}

/** The signed-in user, the account settings and the user's stored credentials. */
export const accountOperations = {
  getMe: named("getMe", getMe),
  getSettings: op("getSettings", () => ({})),
  /** Settings are written as partial objects: only the fields given change. */
  updateSettings: op("updateSettings", (changes: Body) => ({ body: changes })),
  listCredentials: op("listCredentials", () => ({})),
  getCredentialGrants: op("getCredentialGrants", (name: Id) => ({ parameters: [name] })),
  setCredentialGrants: op("setCredentialGrants", (name: Id, grants: Body) => ({ parameters: [name], body: grants })),
  storeCredential: op("storeCredential", (body: Body) => ({ body })),
  updateCredentialMetadata: op("updateCredentialMetadata", (name: Id, metadata: Body) => ({
    parameters: [name],
    body: metadata,
  })),
  deleteCredential: op("deleteCredential", (name: Id) => ({ parameters: [name] })),
  verifyCredential: op("verifyCredential", (name: Id) => ({ parameters: [name] })),
};

