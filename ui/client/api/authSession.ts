import { getTransport } from "./transport";

let cookieAuthActive = false;

export function isCookieAuthActive(): boolean {
  return cookieAuthActive;
}

export function setCookieAuthActive(flag: boolean): void {
  cookieAuthActive = flag;
}

async function sessionStillValid(): Promise<boolean> {
  try {
    const response = await getTransport().fetch("/api/auth/me", { credentials: "include" });
    return response.ok;
  } catch {
    return false;
  }
}

async function renewSession(): Promise<boolean | null> {
  try {
    const response = await getTransport().fetch("/api/auth/refresh", {
      method: "POST",
      credentials: "include",
      headers: { "Content-Type": "application/json" },
    });
    if (response.ok) {
      cookieAuthActive = true;
      return true;
    }
    return response.status === 401 || response.status === 403 ? false : null;
  } catch {
    return null;
  }
}

/**
 * Renews the cookie session: true when it is valid (again), false when the
 * server refused it, null when the server could not be asked. Across tabs the
 * lock keeps renewals one at a time, and the first read lets a tab profit from
 * a renewal another tab just made.
 */
export async function refreshSession(): Promise<boolean | null> {
  const locks = typeof navigator === "undefined" ? undefined : navigator.locks;
  if (locks && typeof locks.request === "function") {
    let ran = false;
    try {
      return await locks.request("ovra-auth-refresh", { mode: "exclusive" }, async () => {
        ran = true;
        if (await sessionStillValid()) {
          cookieAuthActive = true;
          return true;
        }
        return renewSession();
      });
    } catch {
      if (ran) return null;
    }
  }
  return renewSession();
}
