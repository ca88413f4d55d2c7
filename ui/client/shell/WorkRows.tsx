import { useEffect, useState } from "react";
import type { WorkItem } from "../conversation/types";
import { workItemLine } from "../conversation/workItemLine";
import { useTranslate } from "../i18n/useTranslate";
import { Button } from "../kit/Button";

/** The work the conversation's agent has handed on, one row per item, its time counting once a second. */
export function WorkRows({ items }: { items: readonly WorkItem[] }) {
  const t = useTranslate();
  const [now, setNow] = useState(() => Date.now());
  const [open, setOpen] = useState<ReadonlySet<number>>(new Set());
  const counting = items.length > 0;
  useEffect(() => {
    if (!counting) return undefined;
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [counting]);
  if (!counting) return null;
  return (
    <ul className="shell-work-rows">
      {items.map((item, index) => {
        const line = workItemLine(item, now, t);
        const shown = open.has(index);
        return (
          <li key={item.work_session_id ?? index} className="shell-work-row">
            <span className="shell-work-row__who">{line.who}</span> <span className="shell-work-row__task">{line.task}</span>{" "}
            <span className="shell-work-row__what">{line.what}</span> <span className="shell-work-row__elapsed">{line.elapsed}</span>
            {line.steps ? (
              <>
                <Button
                  size="small"
                  variant="quiet"
                  aria-expanded={shown}
                  onClick={() => setOpen((current) => (shown ? new Set([...current].filter((at) => at !== index)) : new Set([...current, index])))}
                >
                  {line.steps.label}
                </Button>
                {shown ? <span className="shell-work-row__tools">{line.steps.tools}</span> : null}
              </>
            ) : null}
          </li>
        );
      })}
    </ul>
  );
}
