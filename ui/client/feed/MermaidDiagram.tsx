import { memo, useEffect, useState } from "react";
import { useTranslate } from "../i18n/useTranslate";
import { loadMermaid } from "./loaders";
import { Button } from "../kit";

type DiagramState = { status: "loading" } | { status: "drawn"; svg: string } | { status: "unavailable" } | { status: "error"; message: string };

/** A diagram drawn by the diagram chunk, loaded the first time one is shown. */
export const MermaidDiagram = memo(function MermaidDiagram({ source }: { source: string }) {
  const t = useTranslate();
  const [state, setState] = useState<DiagramState>({ status: "loading" });
  useEffect(() => {
    let live = true;
    setState({ status: "loading" });
    loadMermaid().then(
      (renderer) =>
        renderer.renderDiagram(source).then(
          (svg) => live && setState({ status: "drawn", svg }),
          (error: unknown) => live && setState({ status: "error", message: error instanceof Error ? error.message : typeof error === "string" ? error : "" }),
        ),
      () => live && setState({ status: "unavailable" }),
    );
    return () => {
      live = false;
    };
  }, [source]);

  if (state.status === "drawn") {
    // The SVG comes from the diagram library in its strict mode, which sanitises every label.
    return <div className="mermaid" data-state="drawn" dangerouslySetInnerHTML={{ __html: state.svg }} />;
  }
  if (state.status === "loading") return <div className="mermaid" data-state="loading" />;
  return (
    <div className="mermaid-error" data-state={state.status}>
      <div className="mermaid-error__label">
        {state.status === "unavailable" ? (
          <>
            {t("tools.diagram.unavailable")}{" "}
            <Button onClick={() => window.location.reload()}>
              {t("common.reload")}
            </Button>
          </>
        ) : state.message ? (
          t("tools.diagram.error", { error: state.message })
        ) : (
          t("tools.diagram.failed")
        )}
      </div>
      <pre className="mermaid-error__source">{source}</pre>
    </div>
  );
});
