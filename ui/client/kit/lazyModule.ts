// Heavy renderers (diagrams, code colouring) live in their own chunks and load
// on first use. A load is shared by everyone who asks while it runs; a failed
// load is forgotten so that the next use may try again.
import { useEffect, useState } from "react";

export type LazyLoader<T> = () => Promise<T>;

export function lazyModule<T>(load: () => Promise<T>): LazyLoader<T> {
  let pending: Promise<T> | null = null;
  return () => {
    if (!pending) {
      pending = load().catch((error: unknown) => {
        pending = null;
        throw error;
      });
    }
    return pending;
  };
}

export type LazyState<T> = { status: "idle" | "loading" } | { status: "ready"; module: T } | { status: "failed"; error: unknown };

/** The module once loaded, while `wanted`; nothing is loaded until then. */
export function useLazyModule<T>(loader: LazyLoader<T>, wanted: boolean): LazyState<T> {
  const [state, setState] = useState<LazyState<T>>({ status: "idle" });
  useEffect(() => {
    if (!wanted) return;
    let live = true;
    setState((current) => (current.status === "ready" ? current : { status: "loading" }));
    loader().then(
      (module) => live && setState({ status: "ready", module }),
      (error: unknown) => live && setState({ status: "failed", error }),
    );
    return () => {
      live = false;
    };
  }, [loader, wanted]);
  return state;
}
