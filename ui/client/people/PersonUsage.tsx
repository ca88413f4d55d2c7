import { useCallback, useEffect, useState } from "react";
import { apiClient } from "../api/apiClient";
import { Actions, Button, Dialog, Select, TextField } from "../kit";
import { isPlainObject } from "../kit/isPlainObject";
import { useRequestGuard } from "../kit/useRequestGuard";
import { errorText } from "../settings/settingsContext";
import { grantAmount, type Package } from "./priceForms";
import { formatMonth, formatPeriod, formatRange, formatSignedMoney, formatStorage, formatUsedOfCap } from "./usageNumbers";

interface Period {
  start: string;
  end: string;
  cost: number;
  charged: number;
  margin: number;
  forgiven_overrun: number;
}

interface Periods {
  package?: { id?: string; name?: string } | null;
  current?: Period | null;
  previous?: Period[];
  storage?: { used_bytes?: number; cap_bytes?: number | null };
  earlier_months?: { start: string; cost: number; charged: number; margin: number }[];
}

interface Spent {
  events?: number;
  cost?: number;
  charged?: number;
  [field: string]: unknown;
}

interface Report {
  from?: string;
  to?: string;
  cost?: number;
  charged?: number;
  margin?: number;
  unpriced_events?: number;
  estimate?: { cost?: number; charged?: number };
  by_model?: Spent[];
  by_purpose?: Spent[];
  by_trigger?: Spent[];
}

const money = (value: unknown) => (typeof value === "number" ? formatSignedMoney(value) : "");

function SpentTable({ title, rows, name }: { title: string; rows: Spent[] | undefined; name: (row: Spent) => string }) {
  return (
    <table className="usage-table">
      <caption>{title}</caption>
      <thead>
        <tr>
          <th scope="col">{title.replace(/^By /, "").replace(/^./, (first) => first.toUpperCase())}</th>
          <th scope="col">Calls</th>
          <th scope="col">Cost</th>
          <th scope="col">Charged</th>
        </tr>
      </thead>
      <tbody>
        {(rows ?? []).map((row, index) => (
          <tr key={index}>
            <td>{name(row)}</td>
            <td>{row.events ?? 0}</td>
            <td>{money(row.cost)}</td>
            <td>{money(row.charged)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

const modelName = (row: Spent) => {
  const provider = typeof row.provider_name === "string" ? row.provider_name : "";
  const model = typeof row.model === "string" ? row.model : "";
  if (provider && model) return `${provider} / ${model}`;
  return provider || String(row.kind ?? "");
};

/** One person's spending, package and grants, as an administrator sees them. */
export function PersonUsage({ userId }: { userId: string }) {
  const begin = useRequestGuard(userId);
  const [periods, setPeriods] = useState<Periods | null>(null);
  const [report, setReport] = useState<Report | null>(null);
  const [reportError, setReportError] = useState<string | null>(null);
  const [alert, setAlert] = useState<string | null>(null);
  const [packages, setPackages] = useState<Package[]>([]);
  const [chosen, setChosen] = useState("");
  const [confirming, setConfirming] = useState(false);
  const [grant, setGrant] = useState({ amount: "", note: "" });
  const [busy, setBusy] = useState(false);

  const load = useCallback(async () => {
    const current = begin();
    try {
      const [answer, listed] = await Promise.all([apiClient.getPersonUsagePeriods(userId), apiClient.listUsagePackages(true).catch(() => ({ packages: [] }))]);
      if (!current()) return;
      const loaded = (isPlainObject(answer) ? answer : {}) as Periods;
      setPeriods(loaded);
      setPackages(isPlainObject(listed) && Array.isArray(listed.packages) ? (listed.packages as Package[]) : []);
      setChosen(loaded.package?.id ?? "");
      const range = loaded.package && loaded.current ? { from: loaded.current.start, to: loaded.current.end } : {};
      try {
        const got = await apiClient.getPersonUsageReport(userId, range);
        if (!current()) return;
        setReport(isPlainObject(got) ? (got as Report) : {});
        setReportError(null);
      } catch (error) {
        if (current()) setReportError(`Could not load usage: ${errorText(error)}`);
      }
    } catch (error) {
      if (current()) setAlert(errorText(error));
    }
  }, [begin, userId]);
  useEffect(() => {
    void load();
  }, [load]);

  const act = async (work: () => Promise<unknown>) => {
    if (busy) return;
    setBusy(true);
    setAlert(null);
    try {
      await work();
      await load();
    } catch (error) {
      setAlert(errorText(error));
    } finally {
      setBusy(false);
    }
  };

  if (periods === null) return alert ? <p role="alert" className="usage-line usage-line--error">{alert}</p> : <p role="status">…</p>;
  const currentId = periods.package?.id ?? "";
  const offered = packages.filter((pack) => pack.archived_at == null || pack.id === currentId);
  const target = packages.find((pack) => pack.id === chosen);
  const used = periods.storage?.used_bytes ?? 0;
  const cap = periods.storage?.cap_bytes ?? null;
  const rows = [...(periods.current ? [periods.current] : []), ...(periods.previous ?? [])];

  return (
    <div className="person-usage">
      {alert !== null ? (
        <p role="alert" className="usage-line usage-line--error">
          {alert}
        </p>
      ) : null}
      <div className="person-usage__package">
        <Select label="Package" value={chosen} onChange={(event) => setChosen(event.target.value)}>
          {currentId === "" ? <option value="">No package</option> : null}
          {offered.map((pack) => (
            <option key={pack.id} value={pack.id}>
              {pack.name}
            </option>
          ))}
        </Select>
        <Button disabled={busy || chosen === "" || chosen === currentId} onClick={() => setConfirming(true)}>
          Assign
        </Button>
      </div>
      {confirming && target ? (
        <Dialog
          size="small"
          title="Move to another package"
          onClose={() => setConfirming(false)}
          footer={
            <Actions>
              <Button variant="quiet" onClick={() => setConfirming(false)}>
                Cancel
              </Button>
              <Button
                variant="primary"
                onClick={() => {
                  setConfirming(false);
                  void act(() => apiClient.assignUsagePackage(userId, target.id));
                }}
              >
                Confirm
              </Button>
            </Actions>
          }
        >
          <p>
            Moving this person to {target.name} closes their current period and starts a new period now. It resets their renewal day to today.
          </p>
        </Dialog>
      ) : null}
      {currentId !== "" ? (
        <form
          className="person-usage__grant"
          onSubmit={(event) => {
            event.preventDefault();
            let amount: number;
            try {
              amount = grantAmount(grant.amount);
            } catch (error) {
              setAlert((error as Error).message);
              return;
            }
            void act(async () => {
              await apiClient.grantUsage(userId, amount, grant.note.trim());
              setGrant({ amount: "", note: "" });
            });
          }}
        >
          <TextField label="Grant amount ($)" inputMode="decimal" value={grant.amount} onChange={(event) => setGrant({ ...grant, amount: event.target.value })} />
          <TextField label="Note" value={grant.note} onChange={(event) => setGrant({ ...grant, note: event.target.value })} />
          <Button type="submit" disabled={busy}>
            Grant
          </Button>
        </form>
      ) : null}

      <table className="usage-table">
        <thead>
          <tr>
            <th scope="col">Period</th>
            <th scope="col">Cost</th>
            <th scope="col">Charged</th>
            <th scope="col">Margin</th>
            <th scope="col">Forgiven overrun</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((period) => (
            <tr key={period.start}>
              <td>{formatPeriod(period.start, period.end)}</td>
              <td>{money(period.cost)}</td>
              <td>{money(period.charged)}</td>
              <td>{money(period.margin)}</td>
              <td>{money(period.forgiven_overrun)}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <p className="usage-line">
        Storage used: {cap === null ? `${formatStorage(used)} (no cap)` : formatUsedOfCap(used, cap)}
      </p>
      {(periods.earlier_months ?? []).length > 0 ? (
        <table className="usage-table">
          <caption>Before the package</caption>
          <thead>
            <tr>
              <th scope="col">Month</th>
              <th scope="col">Cost</th>
              <th scope="col">Charged</th>
              <th scope="col">Margin</th>
            </tr>
          </thead>
          <tbody>
            {(periods.earlier_months ?? []).map((month) => (
              <tr key={month.start}>
                <td>{formatMonth(month.start)}</td>
                <td>{money(month.cost)}</td>
                <td>{money(month.charged)}</td>
                <td>{money(month.margin)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}

      {reportError !== null ? <p className="usage-line usage-line--error">{reportError}</p> : null}
      {report !== null && reportError === null ? (
        <div className="person-usage__report">
          <h5>
            {periods.package && report.from && report.to ? `This period: ${formatRange(report.from, report.to)}` : `Calendar month: ${report.from ? formatMonth(report.from) : ""}`}
          </h5>
          <dl className="usage-totals">
            <dt>Cost</dt>
            <dd>{money(report.cost)}</dd>
            <dt>Charged</dt>
            <dd>{money(report.charged)}</dd>
            <dt>Margin</dt>
            <dd>{money(report.margin)}</dd>
          </dl>
          {(report.unpriced_events ?? 0) > 0 ? (
            <p className="usage-line">
              {report.unpriced_events} call(s) were recorded with no price. At today&apos;s prices they would be an estimated {money(report.estimate?.cost ?? 0)} cost (
              {money(report.estimate?.charged ?? 0)} charged); this is an estimate and is not charged.
            </p>
          ) : null}
          <SpentTable title="By model" rows={report.by_model} name={modelName} />
          <SpentTable title="By purpose" rows={report.by_purpose} name={(row) => (row.purpose ? String(row.purpose) : "none")} />
          <SpentTable title="By trigger" rows={report.by_trigger} name={(row) => (row.trigger ? String(row.trigger) : "none")} />
        </div>
      ) : null}
    </div>
  );
}
