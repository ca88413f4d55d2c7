import { IconApp, IconCalendar, IconMail, IconSystem } from "../kit";

export type MarkKind = "google" | "microsoft" | "drive" | "onedrive" | "mail" | "calendar" | "other" | "system";

const LINE_ICONS = { mail: IconMail, calendar: IconCalendar, other: IconApp, system: IconSystem } as const;

/** A service's mark: the outside services in their own colours, our own kinds as line icons. */
export function ServiceMark({ kind }: { kind: MarkKind }) {
  if (kind in LINE_ICONS) {
    const Icon = LINE_ICONS[kind as keyof typeof LINE_ICONS];
    return <Icon className="service-mark service-mark--line" aria-hidden="true" focusable="false" />;
  }
  return (
    <svg className="service-mark" viewBox="0 0 24 24" aria-hidden="true" focusable="false">
      {kind === "google" ? (
        <>
          <path fill="var(--color-mark-blue)" d="M21.6 12.2c0-.7-.1-1.4-.2-2H12v3.8h5.4a4.6 4.6 0 0 1-2 3v2.5h3.2c1.9-1.7 3-4.3 3-7.3z" />
          <path fill="var(--color-mark-green)" d="M12 22c2.7 0 5-.9 6.6-2.5l-3.2-2.5c-.9.6-2 1-3.4 1-2.6 0-4.8-1.8-5.6-4.1H3.1v2.6A10 10 0 0 0 12 22z" />
          <path fill="var(--color-mark-yellow)" d="M6.4 13.9a6 6 0 0 1 0-3.8V7.5H3.1a10 10 0 0 0 0 9z" />
          <path fill="var(--color-mark-red)" d="M12 6c1.5 0 2.8.5 3.8 1.5l2.9-2.9A10 10 0 0 0 3.1 7.5l3.3 2.6C7.2 7.8 9.4 6 12 6z" />
        </>
      ) : kind === "microsoft" ? (
        <>
          <rect fill="var(--color-mark-orange)" x="2" y="2" width="9.5" height="9.5" />
          <rect fill="var(--color-mark-lime)" x="12.5" y="2" width="9.5" height="9.5" />
          <rect fill="var(--color-mark-sky)" x="2" y="12.5" width="9.5" height="9.5" />
          <rect fill="var(--color-mark-gold)" x="12.5" y="12.5" width="9.5" height="9.5" />
        </>
      ) : kind === "drive" ? (
        <>
          <path fill="var(--color-mark-green)" d="M8 3h8l6 10.5h-8z" />
          <path fill="var(--color-mark-blue)" d="M22 13.5 18 20.5H6l4-7z" />
          <path fill="var(--color-mark-yellow)" d="M8 3 2 13.5l4 7 6-10.5z" />
        </>
      ) : (
        <path fill="var(--color-mark-cloud)" d="M19 18H6.5a4.5 4.5 0 0 1-.6-9A6 6 0 0 1 17.4 8a5 5 0 0 1 1.6 10z" />
      )}
    </svg>
  );
}
