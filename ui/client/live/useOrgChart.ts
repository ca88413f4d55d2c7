import { useCallback, useEffect, useRef, useState } from "react";
import type { ApiClient } from "../api/apiClient";
import { isPlainObject } from "../kit/isPlainObject";
import { useRequestGuard } from "../kit/useRequestGuard";
import { parseChart, serializeChart, type OrgChart } from "./orgChart";

export type LiveViewKind = "org" | "starmap";

export interface OrgChartState {
  loaded: boolean;
  chart: OrgChart | null;
  view: LiveViewKind;
  /** Shows the other view and remembers it in the account (a failure is not worth a word). */
  setView: (view: LiveViewKind) => void;
  /** Writes the chart and the view that follows from it in one settings update. */
  save: (chart: OrgChart) => Promise<void>;
}

/**
 * The person's chart and chosen view, read from the account settings once, the first
 * time the Work section is shown; afterwards only the editor changes them.
 */
export function useOrgChart(api: ApiClient, shown: boolean): OrgChartState {
  const [state, setState] = useState<{ loaded: boolean; chart: OrgChart | null; view: LiveViewKind }>({ loaded: false, chart: null, view: "starmap" });
  const asked = useRef(false);
  const begin = useRequestGuard();
  useEffect(() => {
    if (!shown || asked.current) return;
    asked.current = true;
    const current = begin();
    api.getSettings().then(
      (settings) => {
        if (!current()) return;
        const fields = isPlainObject(settings) ? settings : {};
        // A chart that cannot be read counts as none.
        const chart = parseChart(fields.mission_control_org_chart);
        const hasSeats = chart !== null && chart.size > 0;
        setState({ loaded: true, chart: hasSeats ? chart : null, view: hasSeats && fields.mission_control_view === "org" ? "org" : "starmap" });
      },
      () => current() && setState((previous) => ({ ...previous, loaded: true })),
    );
  }, [api, shown, begin]);

  const setView = useCallback(
    (view: LiveViewKind) => {
      setState((previous) => ({ ...previous, view }));
      api.updateSettings({ mission_control_view: view }).catch(() => undefined);
    },
    [api],
  );

  const save = useCallback(
    async (chart: OrgChart) => {
      const view: LiveViewKind = chart.size > 0 ? "org" : "starmap";
      await api.updateSettings({ mission_control_org_chart: serializeChart(chart), mission_control_view: view });
      setState({ loaded: true, chart: chart.size > 0 ? chart : null, view });
    },
    [api],
  );

  return { ...state, setView, save };
}
