import { memo, useState, type ReactNode } from "react";
import type { TranslateFunction } from "../i18n/types";
import { useTranslate } from "../i18n/useTranslate";
import { isPlainObject } from "../kit/isPlainObject";
import { OUTSIDE_LINK, safeWebUrl } from "../kit/safeLink";
import type { ToolBlock } from "./blockGroups";
import { CodeBlock } from "./CodeBlock";
import { MarkdownView } from "./MarkdownView";
import { languageOfPath, parseMaybeJson } from "./toolText";
import { Button } from "../kit";
import { exitCode } from "../kit/format";

type Fields = Record<string, unknown>;

const asFields = (value: unknown): Fields => (isPlainObject(value) ? value : {});
const asText = (value: unknown): string | null => (typeof value === "string" ? value : typeof value === "number" ? String(value) : null);

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <div className="tool-section">
      <div className="tool-section__title">{title}</div>
      {children}
    </div>
  );
}

function FileHeader({ path, extra }: { path: string; extra?: string }) {
  return (
    <div className="tool-file">
      <span className="tool-file__path">{path}</span>
      {extra ? <span className="tool-file__extra"> {extra}</span> : null}
    </div>
  );
}

function ErrorLine({ text }: { text: string }) {
  return <div className="tool-error">{text}</div>;
}

function BashView({ input, result, t }: { input: Fields; result: unknown; t: TranslateFunction }) {
  const command = asText(input.command) ?? asText(input.cmd) ?? "";
  const out = asFields(result);
  const stdout = asText(out.stdout) ?? (typeof result === "string" ? result : "");
  const stderr = asText(out.stderr) ?? "";
  const error = asText(out.error) ?? "";
  const code = exitCode(out.exit_code) ?? exitCode(out.exitCode);
  return (
    <>
      <Section title={t("tools.command")}>
        <CodeBlock code={`$ ${command}`} language="bash" />
      </Section>
      {result !== undefined ? (
        <Section title={t("tools.output")}>
          {stdout ? <CodeBlock code={stdout} language="" clip /> : null}
          {stderr ? <CodeBlock code={stderr} language="" clip tone="error" /> : null}
          {error ? <ErrorLine text={error} /> : null}
          {!stdout && !stderr && !error ? <div className="tool-muted">{t("tools.noOutput")}</div> : null}
          {code !== null ? <div className="tool-muted">{t("tools.exitCode", { code })}</div> : null}
        </Section>
      ) : null}
    </>
  );
}

function WriteView({ input, result, t }: { input: Fields; result: unknown; t: TranslateFunction }) {
  const path = asText(input.file_path) ?? asText(input.path) ?? "";
  const content = asText(input.content) ?? "";
  const out = asFields(result);
  const error = asText(out.error);
  const bytes = asText(out.bytes) ?? asText(out.bytes_written) ?? String(new TextEncoder().encode(content).length);
  return (
    <>
      <FileHeader path={path} />
      <Section title={t("tools.content")}>
        <CodeBlock code={content} language={languageOfPath(path)} clip />
      </Section>
      {result !== undefined ? error ? <ErrorLine text={error} /> : <div className="tool-muted">{t("tools.wroteTo", { bytes, path })}</div> : null}
    </>
  );
}

function EditView({ input, result, t }: { input: Fields; result: unknown; t: TranslateFunction }) {
  const path = asText(input.file_path) ?? asText(input.path) ?? "";
  const removed = (asText(input.old_string) ?? "").split("\n").map((line) => `- ${line}`);
  const added = (asText(input.new_string) ?? "").split("\n").map((line) => `+ ${line}`);
  const out = asFields(result);
  const count = typeof out.replacements === "number" ? out.replacements : null;
  const strategy = asText(out.match_strategy);
  const error = asText(out.error);
  return (
    <>
      <FileHeader path={path} />
      <Section title={t("tools.change")}>
        <CodeBlock code={[...removed, ...added].join("\n")} language="diff" clip />
      </Section>
      {error ? <ErrorLine text={error} /> : null}
      {count !== null ? (
        <div className="tool-muted">
          {t("tools.replacements", { count })}
          {strategy ? ` · ${t("tools.fuzzy", { strategy })}` : ""}
        </div>
      ) : null}
    </>
  );
}

function ReadView({ input, result, t }: { input: Fields; result: unknown; t: TranslateFunction }) {
  const path = asText(input.file_path) ?? asText(input.path) ?? "";
  const from = asText(input.offset);
  const count = typeof input.limit === "number" ? input.limit : null;
  const extra =
    from !== null || count !== null
      ? count !== null
        ? t("tools.readFromLines", { from: from ?? "1", count })
        : t("tools.readFrom", { from: from ?? "1" })
      : undefined;
  const out = asFields(result);
  const contents = typeof result === "string" ? result : (asText(out.content) ?? asText(out.contents) ?? "");
  const error = asText(out.error);
  return (
    <>
      <FileHeader path={path} extra={extra} />
      {error ? <ErrorLine text={error} /> : null}
      {contents ? (
        <Section title={t("tools.contents")}>
          <CodeBlock code={contents} language={languageOfPath(path)} clip />
        </Section>
      ) : null}
    </>
  );
}

function searchResults(result: unknown): Fields[] {
  const list = Array.isArray(result) ? result : asFields(result).results;
  return Array.isArray(list) ? list.filter(isPlainObject) : [];
}

function WebSearchView({ input, result, t }: { input: Fields; result: unknown; t: TranslateFunction }) {
  const results = searchResults(result);
  return (
    <>
      <div className="tool-query">“{asText(input.query) ?? ""}”</div>
      {result === undefined ? null : results.length === 0 ? (
        <div className="tool-muted">{t("tools.noResults")}</div>
      ) : (
        <ol className="tool-results">
          {results.map((entry, index) => {
            const address = asText(entry.url) ?? asText(entry.link) ?? "";
            const title = asText(entry.title) ?? address;
            const safe = safeWebUrl(address);
            return (
              <li key={index} className="tool-result">
                {safe ? (
                  <a className="tool-result__title" href={safe} {...OUTSIDE_LINK}>
                    {title}
                  </a>
                ) : (
                  <span className="tool-result__title is-inert">{title}</span>
                )}
                <div className="tool-result__address">{address}</div>
                {asText(entry.snippet) ? <div className="tool-result__snippet">{asText(entry.snippet)}</div> : null}
              </li>
            );
          })}
        </ol>
      )}
    </>
  );
}

function DelegateView({ input, result, t }: { input: Fields; result: unknown; t: TranslateFunction }) {
  const agent = asText(input.agent) ?? "";
  const channel = asText(input.channel);
  const topic = asText(input.topic);
  const message = asText(input.message) ?? "";
  const out = asFields(result);
  const thread = asText(out.thread) ?? asText(out.topic);
  return (
    <>
      <dl className="tool-fields">
        {[["agent", agent], ["channel", channel], ["topic", topic]].map(([field, value]) =>
          value ? (
            <div key={field}>
              <dt>{t(`tools.field.${field}`)}</dt>
              <dd>{value}</dd>
            </div>
          ) : null,
        )}
      </dl>
      <Section title={t("tools.message")}>
        <MarkdownView content={message} />
      </Section>
      {result !== undefined ? (
        <div className="tool-muted">
          {channel ? t("tools.delegatedIn", { agent, channel }) : t("tools.delegated", { agent })}
          {thread ? ` “${thread}”` : ""}
        </div>
      ) : null}
    </>
  );
}

const CODE_FIELDS = new Set(["content", "new_string", "old_string"]);

function FieldValue({ name, value, path }: { name: string; value: unknown; path: unknown }) {
  if (typeof value === "string") {
    if (name === "command" || name === "cmd") return <CodeBlock code={`$ ${value}`} language="bash" />;
    if (name === "stderr" || name === "error") return value.includes("\n") ? <CodeBlock code={value} language="" clip tone="error" /> : <ErrorLine text={value} />;
    if (value.includes("\n")) return <CodeBlock code={value} language={CODE_FIELDS.has(name) ? languageOfPath(path) : ""} clip />;
    return <span className="tool-value">{value}</span>;
  }
  if (isPlainObject(value) || Array.isArray(value)) return <CodeBlock code={JSON.stringify(value, null, 2)} language="json" clip />;
  return <span className="tool-value">{String(value)}</span>;
}

function FieldList({ value }: { value: unknown }) {
  if (!isPlainObject(value)) return <FieldValue name="" value={value} path={undefined} />;
  const path = value.file_path ?? value.path ?? value.filename;
  return (
    <dl className="tool-fields">
      {Object.entries(value).map(([name, field]) => (
        <div key={name}>
          <dt>{name}</dt>
          <dd>
            <FieldValue name={name} value={field} path={path} />
          </dd>
        </div>
      ))}
    </dl>
  );
}

function GenericView({ input, result, t, resultOnly }: { input: unknown; result: unknown; t: TranslateFunction; resultOnly: boolean }) {
  return (
    <>
      {!resultOnly && input !== undefined ? (
        <Section title={t("tools.input")}>
          <FieldList value={input} />
        </Section>
      ) : null}
      {result !== undefined ? (
        <Section title={t("tools.result")}>
          <FieldList value={result} />
        </Section>
      ) : null}
    </>
  );
}

interface ToolCallViewProps {
  block: ToolBlock;
  /** Fetches the stored block's full result; absent when it cannot be fetched. */
  loadFull?: (blockId: string) => Promise<unknown>;
}

/** A tool call's details, drawn by what the tool is. */
export const ToolCallView = memo(function ToolCallView({ block, loadFull }: ToolCallViewProps) {
  const t = useTranslate();
  const [full, setFull] = useState<unknown>(undefined);
  const [loading, setLoading] = useState(false);
  const input = parseMaybeJson(block.input);
  const result = parseMaybeJson(full !== undefined ? full : block.result);
  const fields = asFields(input);
  const resultOnly = block.type === "tool_result";
  let body: ReactNode;
  if (resultOnly) body = <GenericView input={undefined} result={result} t={t} resultOnly />;
  else if (block.name === "workspace_bash") body = <BashView input={fields} result={result} t={t} />;
  else if (block.name === "workspace_write") body = <WriteView input={fields} result={result} t={t} />;
  else if (block.name === "workspace_edit") body = <EditView input={fields} result={result} t={t} />;
  else if (block.name === "workspace_read") body = <ReadView input={fields} result={result} t={t} />;
  else if (block.name === "web_search") body = <WebSearchView input={fields} result={result} t={t} />;
  else if (block.name === "delegate_to_agent") body = <DelegateView input={fields} result={result} t={t} />;
  else body = <GenericView input={input} result={result} t={t} resultOnly={false} />;
  const fetchFull = () => {
    if (!loadFull) return;
    setLoading(true);
    // A full output that cannot load leaves the truncated one in place.
    loadFull(block.id).then(
      (stored) => {
        const value = isPlainObject(stored) && "tool_result" in stored ? stored.tool_result : stored;
        if (value !== undefined) setFull(value);
        setLoading(false);
      },
      () => setLoading(false),
    );
  };
  return (
    <div className="tool-details" data-tool={block.name}>
      {body}
      {block.truncated && full === undefined && loadFull ? (
        <Button className="tool-load-full" disabled={loading} onClick={fetchFull}>
          {t("tools.loadFull")}
        </Button>
      ) : null}
    </div>
  );
});
