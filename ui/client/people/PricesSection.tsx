import { useCallback, useEffect, useState } from "react";
import { apiClient } from "../api/apiClient";
import { Actions, Button, TextField } from "../kit";
import { FormDialog } from "./FormDialog";
import { isPlainObject } from "../kit/isPlainObject";
import { useRequestGuard } from "../kit/useRequestGuard";
import { errorText } from "../settings/settingsContext";
import {
  defaultMarkupBody,
  markupText,
  modelPriceBody,
  modelPriceLine,
  packageBody,
  packageLine,
  priceText,
  serviceUnit,
  servicePriceBody,
  type ModelPrice,
  type Package,
} from "./priceForms";
import { formatMoney, formatSignedMoney } from "./usageNumbers";

interface ServicePrice {
  kind: string;
  service_id: string;
  name: string;
  priced?: boolean;
  unit_price?: number | null;
  markup_bp?: number | null;
}

interface Prices {
  enabled?: boolean;
  default_markup_bp?: number;
  models?: ModelPrice[];
  services?: ServicePrice[];
}

type Editing =
  | { kind: "model"; row: ModelPrice; form: { input: string; output: string; cached_input: string; cache_write: string; markup: string } }
  | { kind: "service"; row: ServicePrice; form: { price: string; markup: string } }
  | { kind: "package"; row: Package | null; form: { name: string; blurb: string; monthly_price: string; usage_allowance: string; storage: string } };

/** What shared models and services cost, the default markup and the packages: for administrators. */
export function PricesSection() {
  const begin = useRequestGuard();
  const [prices, setPrices] = useState<Prices | null>(null);
  const [packages, setPackages] = useState<Package[]>([]);
  const [markup, setMarkup] = useState("");
  const [alert, setAlert] = useState<string | null>(null);
  const [editing, setEditing] = useState<Editing | null>(null);
  const [problem, setProblem] = useState<string | null>(null);

  const load = useCallback(async () => {
    const current = begin();
    try {
      const answer = await apiClient.getUsagePrices();
      if (!current()) return;
      const loaded = (isPlainObject(answer) ? answer : {}) as Prices;
      setPrices(loaded);
      setMarkup(markupText(loaded.default_markup_bp));
    } catch {
      if (current()) setPrices({ enabled: false });
    }
    try {
      const answer = await apiClient.listUsagePackages();
      if (current()) setPackages(isPlainObject(answer) && Array.isArray(answer.packages) ? (answer.packages as Package[]) : []);
    } catch {
      if (current()) setPackages([]);
    }
  }, [begin]);
  useEffect(() => {
    void load();
  }, [load]);

  const run = async (work: () => Promise<unknown>) => {
    setAlert(null);
    try {
      await work();
      await load();
      return true;
    } catch (error) {
      setAlert(errorText(error));
      return false;
    }
  };

  const save = async () => {
    if (!editing) return;
    let work: () => Promise<unknown>;
    try {
      if (editing.kind === "model") {
        const body = modelPriceBody(editing.form);
        work = () => apiClient.putUsageModelPrice(editing.row.provider_id, editing.row.model, body);
      } else if (editing.kind === "service") {
        const body = servicePriceBody(editing.form);
        work = () => apiClient.putUsageServicePrice(editing.row.service_id, body);
      } else {
        const body = packageBody(editing.form);
        const row = editing.row;
        work = () => (row ? apiClient.updateUsagePackage(row.id, body) : apiClient.createUsagePackage(body));
      }
    } catch (error) {
      setProblem((error as Error).message);
      return;
    }
    try {
      await work();
      setEditing(null);
      setProblem(null);
      await load();
    } catch (error) {
      setProblem(errorText(error));
    }
  };

  if (prices === null || prices.enabled !== true) return null;
  const field = (name: string, label: string, hint?: string) => {
    if (!editing) return null;
    const form = editing.form as Record<string, string>;
    return (
      <TextField
        label={label}
        hint={hint}
        inputMode="decimal"
        value={form[name] ?? ""}
        onChange={(event) => setEditing({ ...editing, form: { ...form, [name]: event.target.value } } as Editing)}
      />
    );
  };

  return (
    <section className="settings-section prices-section" aria-labelledby="prices-heading">
      <h4 id="prices-heading">Prices and markup</h4>
      <p className="usage-line">
        What the shared models and services cost the instance, in dollars, and the markup added to it. A model or service with no price yet is recorded but not costed; a price of 0 is a real price (free). Changing a price never rewrites past usage.
      </p>
      {alert !== null ? (
        <p role="alert" className="usage-line usage-line--error">
          {alert}
        </p>
      ) : null}
      <form
        className="prices-markup"
        onSubmit={(event) => {
          event.preventDefault();
          let body: { usage_default_markup_bp: number };
          try {
            body = defaultMarkupBody(markup);
          } catch (error) {
            setAlert((error as Error).message);
            return;
          }
          void run(() => apiClient.updateSettings(body));
        }}
      >
        <TextField label="Default markup (%)" inputMode="decimal" value={markup} onChange={(event) => setMarkup(event.target.value)} />
        <Button type="submit">Save markup</Button>
      </form>

      <h5>Packages</h5>
      <ul className="prices-list">
        {packages.map((pack) => (
          <li key={pack.id} className="prices-row" data-package={pack.id}>
            <span>
              <strong>{pack.name}</strong> {packageLine(pack)}
            </span>
            <Actions align="start">
              <Button
                size="small"
                onClick={() =>
                  setEditing({
                    kind: "package",
                    row: pack,
                    form: {
                      name: pack.name,
                      blurb: pack.blurb ?? "",
                      monthly_price: priceText(pack.monthly_price),
                      usage_allowance: priceText(pack.usage_allowance),
                      storage: String(Math.floor((pack.storage_bytes ?? 0) / 1_000_000_000)),
                    },
                  })
                }
              >
                Edit
              </Button>
              <Button size="small" variant="danger" onClick={() => void run(() => apiClient.archiveUsagePackage(pack.id))}>
                Archive
              </Button>
            </Actions>
          </li>
        ))}
      </ul>
      <Button onClick={() => setEditing({ kind: "package", row: null, form: { name: "", blurb: "", monthly_price: "", usage_allowance: "", storage: "" } })}>Add package</Button>

      <h5>Models</h5>
      <ul className="prices-list">
        {(prices.models ?? []).map((row) => {
          const reported = row.reported_vs_computed;
          return (
            <li key={`${row.provider_id}/${row.model}`} className="prices-row" data-model={`${row.provider_id}/${row.model}`}>
              <span>
                <strong>
                  {row.provider_name} / {row.model}
                </strong>{" "}
                <span className="prices-row__price">{modelPriceLine(row)}</span>
                {(row.events_30d ?? 0) > 0 ? <span className="usage-line"> {row.estimated_share ?? 0}% billed on estimates (last 30 days)</span> : null}
                {reported && typeof reported.provider_reported_cost === "number" && typeof reported.computed_cost === "number" ? (
                  <span className="usage-line">
                    {" "}
                    Provider reports {formatSignedMoney(reported.provider_reported_cost)}, computed {formatSignedMoney(reported.computed_cost)}
                  </span>
                ) : null}
              </span>
              <Button
                size="small"
                onClick={() =>
                  setEditing({
                    kind: "model",
                    row,
                    form: {
                      input: priceText(row.input),
                      output: priceText(row.output),
                      cached_input: priceText(row.cached_input),
                      cache_write: priceText(row.cache_write),
                      markup: markupText(row.markup_bp),
                    },
                  })
                }
              >
                Edit
              </Button>
            </li>
          );
        })}
      </ul>

      <h5>Services</h5>
      <ul className="prices-list">
        {(prices.services ?? []).map((row) => (
          <li key={row.service_id} className="prices-row" data-service={row.service_id}>
            <span>
              <strong>{row.name}</strong>{" "}
              {row.priced && typeof row.unit_price === "number" ? `${formatMoney(row.unit_price)} ${serviceUnit(row.kind)}` : "No price yet"}
              {typeof row.markup_bp === "number" ? ` · ${markupText(row.markup_bp)}% markup` : ""}
            </span>
            <Button size="small" onClick={() => setEditing({ kind: "service", row, form: { price: priceText(row.unit_price), markup: markupText(row.markup_bp) } })}>
              Edit
            </Button>
          </li>
        ))}
      </ul>

      {editing?.kind === "model" ? (
        <FormDialog title={`${editing.row.provider_name} / ${editing.row.model}`} problem={problem} onClose={() => setEditing(null)} onSave={() => void save()}>
          {field("input", "Input")}
          {field("output", "Output")}
          {field("cached_input", "Cached input", "Leave cached input and cache write empty to price them as input.")}
          {field("cache_write", "Cache write")}
          {field("markup", "Markup (%)", "empty = the default")}
        </FormDialog>
      ) : null}
      {editing?.kind === "service" ? (
        <FormDialog title={editing.row.name} problem={problem} onClose={() => setEditing(null)} onSave={() => void save()}>
          {field("price", `Price (${serviceUnit(editing.row.kind)})`)}
          {field("markup", "Markup (%)", "empty = the default")}
        </FormDialog>
      ) : null}
      {editing?.kind === "package" ? (
        <FormDialog title={editing.row ? `Edit ${editing.row.name}` : "Add package"} problem={problem} onClose={() => setEditing(null)} onSave={() => void save()}>
          {field("name", "Package name")}
          {field("blurb", "Description")}
          {field("monthly_price", "Monthly price ($, shown to people)")}
          {field("usage_allowance", "Usage allowance ($ per period)", editing.row ? "A changed allowance applies from each person's next period." : undefined)}
          {field("storage", "Storage (GB)")}
        </FormDialog>
      ) : null}
    </section>
  );
}

