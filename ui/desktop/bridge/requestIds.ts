// Ids of bridged requests ("h-") and sockets ("w-"): the time in base 36 and one counter
// per page shared by both kinds, so an id never repeats within a page.
let counter = 0;

export function nextId(kind: "h" | "w"): string {
  const id = `${kind}-${Date.now().toString(36)}-${counter.toString(36)}`;
  counter += 1;
  return id;
}

/** The part before the first "?" and everything after it ("" when there is none). */
export function splitAddress(address: string): [path: string, query: string] {
  const mark = address.indexOf("?");
  return mark < 0 ? [address, ""] : [address.slice(0, mark), address.slice(mark + 1)];
}
