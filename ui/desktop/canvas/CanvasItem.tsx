import { Component, type ReactNode } from "react";
import { MarkdownView } from "../../client/feed/MarkdownView";
import { useLocale } from "../../client/i18n/useLocale";
import { OUTSIDE_LINK } from "../../client/kit/safeLink";
import { useDesktopTranslate } from "../i18n/useDesktopTranslate";
import { canvasPageUrl, canvasSignature } from "./canvasPage";
import {
  TEXT_CAP,
  asText,
  chartBars,
  jsonText,
  linkAddress,
  parsedContent,
  pictureOf,
  shownText,
  tableModel,
} from "./canvasItems";

// Every agent-supplied text here is plain React text; only the "markdown" kind goes
// through the shared Markdown renderer, which never renders raw HTML.

type Artifact = Record<string, unknown>;

function useNumber(): (value: number) => string {
  const { locale } = useLocale();
  return (value) => value.toLocaleString(locale);
}

function Note({ children }: { children: ReactNode }) {
  return <p className="app-canvas-note">{children}</p>;
}

export function TextView({ text }: { text: string }) {
  const t = useDesktopTranslate();
  const number = useNumber();
  const shown = shownText(text);
  return (
    <>
      {shown.cut && (
        <Note>
          {t("desktop.canvas.firstLines", {
            lines: number(shown.lines),
            shown: number(shown.shown),
            total: number(shown.total),
          })}
        </Note>
      )}
      <div className="app-canvas-pre">
        {shown.blocks.map((block, index) => (
          <pre key={index}>{block}</pre>
        ))}
      </div>
    </>
  );
}

export function JsonView({ value }: { value: unknown }) {
  return <TextView text={jsonText(value)} />;
}

function TableView({ content }: { content: unknown }) {
  const t = useDesktopTranslate();
  const number = useNumber();
  const model = tableModel(content);
  if (model.kind === "json") return <JsonView value={model.value} />;
  return (
    <>
      {model.rows.length < model.total && (
        <Note>{t("desktop.canvas.someRows", { shown: number(model.rows.length), total: number(model.total) })}</Note>
      )}
      <div className="app-canvas-scroll">
        <table className="app-canvas-table">
          <thead>
            <tr>
              {model.columns.map((name) => (
                <th key={name}>{name}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {model.rows.map((row, index) => (
              <tr key={index}>
                {row.map((cell, column) => (
                  <td key={column}>{cell}</td>
                ))}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </>
  );
}

function ChartView({ content }: { content: unknown }) {
  const t = useDesktopTranslate();
  const { bars, value } = chartBars(content);
  if (bars.length === 0) {
    return (
      <>
        <Note>{t("desktop.canvas.chartFallback")}</Note>
        <JsonView value={value} />
      </>
    );
  }
  return (
    <div className="app-canvas-chart">
      {bars.map((bar, index) => (
        <div className="app-canvas-bar" key={index}>
          <span className="app-canvas-bar__label">{bar.label}</span>
          <span className="app-canvas-track">
            <span className="app-canvas-fill" style={{ width: `${bar.width}%` }} />
          </span>
          <span className="app-canvas-bar__value">{String(bar.value)}</span>
        </div>
      ))}
    </div>
  );
}

function LinkView({ content, lead }: { content: unknown; lead: string }) {
  const t = useDesktopTranslate();
  const link = linkAddress(content);
  if (!link) return <Note>{t("desktop.canvas.notWebLink")}</Note>;
  return (
    <p>
      {lead}{" "}
      <a href={link.href} target={OUTSIDE_LINK.target} rel="noreferrer noopener">
        {link.text}
      </a>
    </p>
  );
}

function PictureView({ artifact }: { artifact: Artifact }) {
  const t = useDesktopTranslate();
  const picture = pictureOf(artifact.content, artifact.metadata);
  if (picture.kind === "notLoaded") return <Note>{t("desktop.canvas.pictureNotLoaded")}</Note>;
  if (picture.kind === "tooBig") return <Note>{t("desktop.canvas.pictureTooBig")}</Note>;
  if (picture.kind === "link") return <LinkView content={artifact.content} lead={t("desktop.canvas.imageShown")} />;
  const title = typeof artifact.title === "string" && artifact.title !== "" ? artifact.title : t("desktop.canvas.imageAlt");
  return <img className="app-canvas-image" src={picture.src} alt={title} />;
}

function PageFrame({ artifact }: { artifact: Artifact }) {
  const t = useDesktopTranslate();
  const content = artifact.content as Record<string, unknown> | undefined;
  if (typeof content?.key !== "string") return <Note>{t("desktop.canvas.updateForPage")}</Note>;
  const title = typeof artifact.title === "string" && artifact.title !== "" ? artifact.title : t("desktop.canvas.pageTitle");
  return (
    <iframe
      // The whole signature, not only id and version: a changed grant must load the page
      // afresh, because its file requests are what arm the proxy for it.
      key={canvasSignature(artifact)}
      className="app-canvas-frame"
      title={title}
      src={canvasPageUrl(artifact)}
      sandbox="allow-scripts allow-forms allow-same-origin"
      allow="fullscreen"
      referrerPolicy="no-referrer"
    />
  );
}

function MarkdownItem({ content }: { content: unknown }) {
  const t = useDesktopTranslate();
  const number = useNumber();
  const text = asText(content);
  return (
    <>
      {text.length > TEXT_CAP && <Note>{t("desktop.canvas.firstChars", { count: number(TEXT_CAP) })}</Note>}
      <MarkdownView content={text.slice(0, TEXT_CAP)} />
    </>
  );
}

export function CanvasItem({ artifact }: { artifact: Artifact }) {
  const t = useDesktopTranslate();
  const content = artifact.content;
  switch (artifact.kind) {
    case "markdown":
      return <MarkdownItem content={content} />;
    case "text":
      return <TextView text={asText(content)} />;
    case "json":
      return <JsonView value={parsedContent(content)} />;
    case "table":
      return <TableView content={content} />;
    case "chart":
      return <ChartView content={content} />;
    case "image_url":
      return <PictureView artifact={artifact} />;
    case "iframe":
      return <LinkView content={content} lead={t("desktop.canvas.pageShown")} />;
    case "html":
    case "site":
      return <PageFrame artifact={artifact} />;
    default:
      return (
        <>
          <Note>{t("desktop.canvas.unknownKind", { kind: asText(artifact.kind) })}</Note>
          <JsonView value={content} />
        </>
      );
  }
}

interface BoundaryProps {
  resetKey: string;
  failed: (why: string) => ReactNode;
  children: ReactNode;
}

/** Contains a drawing failure of one item; a new id or version draws afresh. */
export class ItemBoundary extends Component<BoundaryProps, { error: Error | null; key: string }> {
  override state = { error: null as Error | null, key: this.props.resetKey };

  static getDerivedStateFromError(error: unknown) {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  static getDerivedStateFromProps(props: BoundaryProps, state: { error: Error | null; key: string }) {
    return props.resetKey === state.key ? null : { error: null, key: props.resetKey };
  }

  override render() {
    if (this.state.error) return <Note>{this.props.failed(this.state.error.message)}</Note>;
    return this.props.children;
  }
}
