import { isPlainObject } from "../../client/kit/isPlainObject";
import { useDesktopTranslate } from "../i18n/useDesktopTranslate";
import { CanvasItem, ItemBoundary } from "./CanvasItem";
import { CanvasNetworkBar } from "./CanvasNetworkBar";
import { isPageKind } from "./canvasPage";

type Artifact = Record<string, unknown>;

function identity(artifact: Artifact): string {
  return `${String(artifact.id)}|${String(artifact.version)}`;
}

/** The item the agent put on the canvas, under its title, with a page's network bar. */
export function CanvasPane({ artifact }: { artifact: Artifact | null }) {
  const t = useDesktopTranslate();
  const title = artifact && typeof artifact.title === "string" && artifact.title !== "" ? artifact.title : t("desktop.canvas.title");
  const frame = artifact !== null && isPageKind(artifact.kind);
  return (
    <section className="app-canvas">
      <header className="app-canvas__header">
        <h2>{title}</h2>
      </header>
      {artifact && <CanvasNetworkBar key={identity(artifact)} artifact={artifact} />}
      <div className={frame ? "app-canvas-body app-canvas-body--frame" : "app-canvas-body"}>
        {artifact && isPlainObject(artifact) ? (
          <ItemBoundary resetKey={identity(artifact)} failed={(why) => t("desktop.canvas.drawFailed", { why })}>
            <CanvasItem artifact={artifact} />
          </ItemBoundary>
        ) : (
          <p className="app-canvas-note">{t("desktop.canvas.empty")}</p>
        )}
      </div>
    </section>
  );
}
