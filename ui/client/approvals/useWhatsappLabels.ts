import { useEffect, useState } from "react";
import { apiClient } from "../api/apiClient";
import { SignInCache } from "../api/signInCache";
import { isPlainObject } from "../kit/isPlainObject";

const accounts = new SignInCache<ReadonlyMap<string, string>>(new Map());

/** The WhatsApp accounts' labels by id, read once per sign-in (again after a failure) and only when a line needs one. */
export function useWhatsappLabels(needed: boolean): ReadonlyMap<string, string> {
  const [labels, setLabels] = useState<ReadonlyMap<string, string>>(new Map());
  useEffect(() => {
    if (!needed) return;
    const read = accounts.get(() =>
      Promise.resolve(apiClient.whatsapp.listAccounts()).then((list: unknown) => {
        const found = new Map<string, string>();
        for (const account of Array.isArray(list) ? list : []) {
          if (isPlainObject(account) && typeof account.id === "string" && typeof account.label === "string") found.set(account.id, account.label);
        }
        return found;
      }),
    );
    let live = true;
    void read.then((found) => live && setLabels(found));
    return () => {
      live = false;
    };
  }, [needed]);
  return labels;
}
