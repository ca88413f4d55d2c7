/** Joins the class names that are set: `classes("a", on && "is-on", undefined)`. */
export function classes(...names: (string | false | null | undefined)[]): string {
  return names.filter(Boolean).join(" ");
}
