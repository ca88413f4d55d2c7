export interface ServiceAddressInput {
  isAdmin: boolean;
  editing: boolean;
  /** The vendor needs a key (and so runs at its own, fixed address). */
  needsKey: boolean;
  address: string;
  defaultAddress: string;
}

/**
 * Whether a service's address is sent, and which. An administrator's edit always sends
 * it (so it can be reset); otherwise only administrators or vendors without a key may
 * name one, and only an address that says something: not empty, not the default.
 */
export function serviceAddressToSend({ isAdmin, editing, needsKey, address, defaultAddress }: ServiceAddressInput): string | undefined {
  const trimmed = address.trim();
  if (editing && isAdmin) return trimmed;
  if (needsKey && !isAdmin) return undefined;
  if (trimmed === "" || trimmed === defaultAddress.trim()) return undefined;
  return trimmed;
}
