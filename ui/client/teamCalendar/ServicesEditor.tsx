import { useEffect, useRef, useState } from "react";
import { useTranslate } from "../i18n/useTranslate";
import { Button, IconButton, IconClose, Select, TextField } from "../kit";
import { lengthText } from "./rules";
import { checkServices, durationChoices, keepUnsaved, MAX_SERVICES, NAME_LIMIT, newService, PRICE_LIMIT, servicesToSend, type Service } from "./services";

export interface ServicesEditorProps {
  services: readonly Service[];
  agentName: string;
  /** Who can offer a service besides everyone: the members and the user. */
  offerers: readonly { id: string; name: string }[];
  /** Writes the services; answers the sentence of a failure, or null. */
  save: (services: Service[]) => Promise<string | null>;
}

/** What customers can book, written whole whenever a change is complete and valid. */
export function ServicesEditor({ services, agentName, offerers, save }: ServicesEditorProps) {
  const t = useTranslate();
  const [rows, setRows] = useState<Service[]>(() => (services.length > 0 ? [...services] : [newService(t("teamCalendar.services.defaultName"))]));
  const [problem, setProblem] = useState<string | null>(null);
  // Rows changed or added since the last write: a reload of the view keeps them as typed.
  const unsaved = useRef(new Set<string>());

  useEffect(() => {
    if (services.length > 0) setRows((shown) => keepUnsaved(services, shown, unsaved.current));
  }, [services]);

  const type = (index: number, fields: Partial<Service>) => {
    const row = rows[index];
    if (row) unsaved.current.add(row.id);
    setRows(edit(index, fields));
  };

  const write = async (next: Service[]) => {
    setRows(next);
    const check = checkServices(next);
    if (check) {
      // Not written: a reload must not take back what the check refused.
      setProblem(t(`teamCalendar.services.${check}`));
      return;
    }
    unsaved.current.clear();
    setProblem(await save(servicesToSend(next)));
  };
  // Leaving a field writes only what was typed since the last write.
  const writeTyped = () => {
    if (unsaved.current.size > 0) void write(rows);
  };
  const edit = (index: number, fields: Partial<Service>) => rows.map((row, at) => (at === index ? { ...row, ...fields } : row));

  return (
    <section className="team-calendar-services">
      <h3>{t("teamCalendar.services.title")}</h3>
      <p>{t("teamCalendar.services.intro", { agent: agentName })}</p>
      <table className="team-calendar-services__table">
        <thead>
          <tr>
            <th scope="col">{t("teamCalendar.services.name")}</th>
            <th scope="col">{t("teamCalendar.services.length")}</th>
            <th scope="col">{t("teamCalendar.services.price")}</th>
            <th scope="col">{t("teamCalendar.services.offeredBy")}</th>
            <th scope="col" />
          </tr>
        </thead>
        <tbody>
          {rows.map((row, index) => {
            const label = row.name.trim() || String(index + 1);
            return (
              <tr key={row.id}>
                <td>
                  <TextField
                    aria-label={t("teamCalendar.services.nameOf", { n: index + 1 })}
                    value={row.name}
                    maxLength={NAME_LIMIT}
                    onChange={(event) => type(index, { name: event.target.value })}
                    onBlur={writeTyped}
                  />
                </td>
                <td>
                  <Select aria-label={t("teamCalendar.services.lengthOf", { name: label })} value={String(row.duration_min)} onChange={(event) => void write(edit(index, { duration_min: Number(event.target.value) }))}>
                    {durationChoices(row.duration_min).map((minutes) => (
                      <option key={minutes} value={minutes}>
                        {lengthText(minutes, t)}
                      </option>
                    ))}
                  </Select>
                </td>
                <td>
                  <TextField
                    aria-label={t("teamCalendar.services.priceOf", { name: label })}
                    placeholder={t("teamCalendar.services.pricePlaceholder")}
                    value={row.price ?? ""}
                    maxLength={PRICE_LIMIT}
                    onChange={(event) => type(index, { price: event.target.value })}
                    onBlur={writeTyped}
                  />
                </td>
                <td>
                  <Select aria-label={t("teamCalendar.services.offeredByOf", { name: label })} value={row.offered_by} onChange={(event) => void write(edit(index, { offered_by: event.target.value }))}>
                    <option value="">{t("teamCalendar.services.everyone")}</option>
                    {offerers.map((offerer) => (
                      <option key={offerer.id} value={offerer.id}>
                        {offerer.name}
                      </option>
                    ))}
                  </Select>
                  {row.bookable ? null : <span className="team-calendar__hint">{t("teamCalendar.services.nobody")}</span>}
                </td>
                <td>
                  {rows.length > 1 ? (
                    <IconButton icon={IconClose} label={t("teamCalendar.services.remove", { name: label })} onClick={() => void write(rows.filter((_, at) => at !== index))} />
                  ) : null}
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
      {rows.length < MAX_SERVICES ? (
        <Button
          variant="quiet"
          onClick={() => {
            const added = newService("");
            unsaved.current.add(added.id);
            setRows([...rows, added]);
          }}
        >
          {t("teamCalendar.services.add")}
        </Button>
      ) : null}
      <p className="team-calendar__hint">{t("teamCalendar.services.priceHint")}</p>
      {problem ? (
        <p className="team-calendar__failure" role="alert">
          {problem}
        </p>
      ) : null}
    </section>
  );
}
