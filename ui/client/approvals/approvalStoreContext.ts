import { createContext, useContext } from "react";
import type { ApprovalStore } from "./ApprovalStore";

/** The approval store of the current sign-in generation; the shell provides a new one for each. */
export const ApprovalStoreContext = createContext<ApprovalStore | null>(null);

export function useApprovalStore(): ApprovalStore {
  const store = useContext(ApprovalStoreContext);
  if (store === null) throw new Error("useApprovalStore needs an ApprovalStoreContext provider.");
  return store;
}
