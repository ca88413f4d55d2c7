import { useTranslate } from "../i18n/useTranslate";
import { Button } from "../kit";
import type { CalendarProvider } from "./model";

/** The Google and Microsoft tiles, each with its "Connect". */
export function ProviderTiles({ onChoose }: { onChoose: (provider: CalendarProvider) => void }) {
  const t = useTranslate();
  return (
    <ul className="team-calendar-tiles">
      {(["google", "microsoft"] as const).map((provider) => (
        <li key={provider} className="team-calendar-tiles__tile">
          <strong>{t(`teamCalendar.request.${provider}.title`)}</strong>
          <span>{t(`teamCalendar.request.${provider}.body`)}</span>
          <Button variant="secondary" aria-label={t("teamCalendar.request.connectLabel", { provider: t(`teamCalendar.request.${provider}.title`) })} onClick={() => onChoose(provider)}>
            {t("teamCalendar.request.connect")}
          </Button>
        </li>
      ))}
    </ul>
  );
}
