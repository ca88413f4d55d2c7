import { useEffect, useState } from "react";

export const WIDE_QUERY = "(min-width: 900px)";

const matches = () => (typeof window.matchMedia === "function" ? window.matchMedia(WIDE_QUERY).matches : true);

/** Whether the window is wide enough for the rail, the list and the main pane side by side. */
export function useWideLayout(): boolean {
  const [wide, setWide] = useState(matches);
  useEffect(() => {
    if (typeof window.matchMedia !== "function") return;
    const query = window.matchMedia(WIDE_QUERY);
    const onChange = () => setWide(query.matches);
    query.addEventListener("change", onChange);
    onChange();
    return () => query.removeEventListener("change", onChange);
  }, []);
  return wide;
}
