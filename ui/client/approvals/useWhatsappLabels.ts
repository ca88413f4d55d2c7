import { useEffect, useState } from "react";
import { apiClient } from "../api/apiClient";
import { isPlainObject } from "../kit/isPlainObject";

let accounts: Promise<ReadonlyMap<string, string>> | null = null;

/** The WhatsApp accounts' labels by id, read once for the page and only when a line needs one. */
export function useWhatsappLabels(needed: boolean): ReadonlyMap<string, string> {
  const [labels, setLabels] = useState<ReadonlyMap<string, string>>(new Map());
  useEffect(() => {
    if (!needed) return;
    accounts ??= Promise.resolve(apiClient.whatsapp.listAccounts()).then(
      (list: unknown) => {
        const found = new Map<string, string>();
        for (const account of Array.isArray(list) ? list : []) {
          if (isPlainObject(account) && typeof account.id === "string" && typeof account.label === "string") found.set(account.id, account.label);
        }
        return found;
      },
      () => new Map(),
    );
    let live = true;
    void accounts.then((found) => live && setLabels(found));
    return () => {
      live = false;
    };
  }, [needed]);
  return labels;
}
