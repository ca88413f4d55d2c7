import { useEffect, useRef, type KeyboardEvent, type ReactNode } from "react";
import { classes } from "./classes";

export interface TabItem {
  id: string;
  label: ReactNode;
}

export interface TabsProps {
  /** The accessible name of the tab list. */
  label: string;
  tabs: readonly TabItem[];
  active: string;
  onChange: (id: string) => void;
  orientation?: "horizontal" | "vertical";
  /**
   * "tabs" (default): a tab list over one panel (role tab, aria-selected). "nav": a list of
   * places, each a button marked aria-current="page" when shown (a dialog's sections).
   */
  kind?: "tabs" | "nav";
  className?: string;
  /** Added to every tab (a screen's own hook for its tests and rules). */
  tabClassName?: string;
  /** The id of the panel the tabs control. */
  panelId?: string;
}

/**
 * A row (or column) of tabs. The arrow keys, Home and End move to the next tab and show it;
 * the active tab is scrolled into view whenever it changes.
 */
export function Tabs({ label, tabs, active, onChange, orientation = "horizontal", kind = "tabs", className, tabClassName, panelId }: TabsProps) {
  const buttons = useRef(new Map<string, HTMLButtonElement>());
  useEffect(() => {
    buttons.current.get(active)?.scrollIntoView?.({ block: "nearest", inline: "center" });
  }, [active]);
  const onKeyDown = (event: KeyboardEvent) => {
    const next = orientation === "vertical" ? "ArrowDown" : "ArrowRight";
    const previous = orientation === "vertical" ? "ArrowUp" : "ArrowLeft";
    const at = tabs.findIndex((tab) => tab.id === active);
    let to: number;
    if (event.key === next) to = at + 1;
    else if (event.key === previous) to = at - 1;
    else if (event.key === "Home") to = 0;
    else if (event.key === "End") to = tabs.length - 1;
    else return;
    event.preventDefault();
    const tab = tabs[(to + tabs.length) % tabs.length];
    if (!tab) return;
    onChange(tab.id);
    buttons.current.get(tab.id)?.focus();
  };
  const Frame = kind === "nav" ? "nav" : "div";
  return (
    <Frame
      className={classes("kit-tabs", `kit-tabs--${orientation}`, className)}
      role={kind === "nav" ? undefined : "tablist"}
      aria-label={label}
      aria-orientation={kind === "nav" ? undefined : orientation}
      onKeyDown={onKeyDown}
    >
      {tabs.map((tab) => {
        const shown = tab.id === active;
        return (
          <button
            key={tab.id}
            type="button"
            ref={(button) => {
              if (button) buttons.current.set(tab.id, button);
              else buttons.current.delete(tab.id);
            }}
            role={kind === "nav" ? undefined : "tab"}
            aria-selected={kind === "nav" ? undefined : shown}
            aria-current={kind === "nav" && shown ? "page" : undefined}
            aria-controls={panelId}
            tabIndex={shown ? 0 : -1}
            className={classes("kit-tabs__tab", tabClassName, shown && "is-active")}
            onClick={() => onChange(tab.id)}
          >
            {tab.label}
          </button>
        );
      })}
    </Frame>
  );
}
