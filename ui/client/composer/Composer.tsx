import { useEffect, useLayoutEffect, useRef, useState, type ClipboardEvent, type DragEvent, type KeyboardEvent } from "react";
import type { QueuedChip, QueueWhen, StopMode } from "../conversation/types";
import { useTranslate } from "../i18n/useTranslate";
import { useDictation } from "../speech/useDictation";
import { attachesPastedFiles, composerMode, restoreFiles } from "./composerRules";
import { applyTranscript, NO_BASE, type DictationBase } from "./dictationText";
import { mentionAt, type MentionCandidate } from "./mentions";
import { QueuedChipView } from "./QueuedChipView";
import type { ComposerDraft } from "./useDraft";
import { Button, IconAttach, IconButton, IconChevronUp, IconClose, IconMicrophone, TextArea } from "../kit";

export const ATTACHMENT_ACCEPT =
  "image/png,image/jpeg,image/webp,image/gif,image/bmp,image/tiff,image/heic,image/heif,application/pdf,.pdf,video/mp4,.mp4";
const NARROW = 599;
const SETTLED_MS = 600;

export interface ComposerProps {
  draft: ComposerDraft;
  canWrite?: () => boolean;
  value: string;
  onChange(text: string): void;
  /** Resolves false when nothing was sent. */
  onSubmit(files: File[]): boolean | void | Promise<boolean | void>;
  placeholder?: string;
  mentionables?: readonly MentionCandidate[];
  busy: boolean;
  onStop?(mode: StopMode): void;
  onQueue?(text: string, when: QueueWhen): void;
  sendNow?: boolean;
  chip?: QueuedChip | null;
  onUpdateChip?(patch: Partial<Pick<QueuedChip, "text" | "when">>): void;
  onCancelChip?(): void;
  attachmentsEnabled?: boolean;
  /** A dictation's allowance refusal, for the view's line under the composer (null when cleared). */
  onDictationRefusal?(message: string | null): void;
}

const PLACEHOLDERS = ["shell.composer.placeholder", "shell.composer.placeholderShort", "shell.composer.placeholderTiny"];

/** The longest placeholder that fits the box, measured in the box's own font. */
function usePlaceholder(box: React.RefObject<HTMLTextAreaElement | null>, given: string | undefined): string {
  const t = useTranslate();
  const texts = PLACEHOLDERS.map((key) => t(key));
  const fallback = () => (typeof window !== "undefined" && window.innerWidth <= NARROW ? texts[2]! : texts[0]!);
  const [chosen, setChosen] = useState(fallback);
  const joined = texts.join("\n");
  useLayoutEffect(() => {
    const element = box.current;
    if (!element || given) return;
    const measure = () => {
      const context = document.createElement("canvas").getContext?.("2d");
      const style = getComputedStyle(element);
      const width = element.clientWidth - parseFloat(style.paddingLeft || "0") - parseFloat(style.paddingRight || "0");
      if (!context || !(width > 0)) return setChosen(fallback());
      context.font = style.font || `${style.fontSize} ${style.fontFamily}`;
      setChosen(texts.find((text) => context.measureText(text).width <= width) ?? texts[2]!);
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [box, given, joined]);
  return given ?? chosen;
}

/** The box the person writes in, with mentions, files, dictation, queueing and stopping. */
export function Composer(props: ComposerProps) {
  const { draft, value, onChange, busy, sendNow = false, onQueue, onStop, chip, attachmentsEnabled = false } = props;
  const t = useTranslate();
  const box = useRef<HTMLTextAreaElement>(null);
  const picker = useRef<HTMLInputElement>(null);
  const placeholder = usePlaceholder(box, props.placeholder);
  const [hint, setHint] = useState(false);
  const [menu, setMenu] = useState<"queue" | "stop" | null>(null);
  const [mention, setMention] = useState<{ start: number; end: number; items: MentionCandidate[]; index: number } | null>(null);
  const [dictationPhase, setDictationPhase] = useState<"idle" | "provisional" | "settled">("idle");
  const dictationBase = useRef<DictationBase>(NO_BASE);
  const valueRef = useRef(value);
  valueRef.current = value;
  const settleTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const dictation = useDictation({
    onTranscript: (transcript, final) => {
      const result = applyTranscript(dictationBase.current, valueRef.current, transcript, final);
      dictationBase.current = result.state;
      if (result.text !== null) onChange(result.text);
      if (settleTimer.current) clearTimeout(settleTimer.current);
      if (final) {
        setDictationPhase("settled");
        settleTimer.current = setTimeout(() => setDictationPhase("idle"), SETTLED_MS);
      } else {
        setDictationPhase("provisional");
      }
    },
  });
  useEffect(() => () => void (settleTimer.current && clearTimeout(settleTimer.current)), []);
  const onDictationRefusal = props.onDictationRefusal;
  useEffect(() => {
    onDictationRefusal?.(dictation.refusal);
  }, [dictation.refusal, onDictationRefusal]);
  useEffect(() => {
    // A new recording starts from the box as it is then.
    dictationBase.current = NO_BASE;
  }, [dictation.sessionId]);

  const files = draft.files;
  const { queueable, blocked } = composerMode({ busy, sendNow, canQueue: Boolean(onQueue), hasFiles: files.length > 0 });
  const online = () => (props.canWrite ? props.canWrite() : typeof navigator === "undefined" || navigator.onLine);
  const hasText = value.trim() !== "";

  const submit = async (when: QueueWhen = "on_complete") => {
    if ((!hasText && files.length === 0) || !draft.isCurrent()) return;
    if (!online()) {
      draft.setHeld(true);
      return;
    }
    if (blocked) {
      if (files.length > 0) setHint(true);
      return;
    }
    setHint(false);
    if (draft.held) draft.setHeld(false);
    if (dictation.refusal) dictation.clearRefusal();
    if (dictation.isRecording) dictation.stopRecording();
    if (queueable && onQueue) {
      onQueue(value.trim(), when);
      onChange("");
      return;
    }
    const taken = [...files];
    if (taken.length > 0) draft.setFiles([]);
    const sent = await props.onSubmit(taken);
    if (sent === false && taken.length > 0) {
      // Nothing left: the files come back, with any added meanwhile after them.
      draft.setFiles(restoreFiles(taken, [...latestFiles.current]));
    }
  };
  const latestFiles = useRef(files);
  latestFiles.current = files;

  const addFiles = (added: readonly File[]) => {
    if (!attachmentsEnabled || added.length === 0) return;
    draft.setFiles([...latestFiles.current, ...added]);
  };

  const onPaste = (event: ClipboardEvent<HTMLTextAreaElement>) => {
    if (!attachmentsEnabled) return;
    const pasted = Array.from(event.clipboardData.files);
    if (pasted.length === 0) return;
    if (attachesPastedFiles(event.clipboardData.getData("text/plain"), pasted.map((file) => file.name))) {
      event.preventDefault();
      addFiles(pasted);
    }
  };

  const onDrop = (event: DragEvent<HTMLElement>) => {
    if (!attachmentsEnabled || event.dataTransfer.files.length === 0) return;
    event.preventDefault();
    addFiles(Array.from(event.dataTransfer.files));
  };

  const updateMention = (text: string, caret: number) => {
    const found = mentionAt(text, caret, props.mentionables ?? []);
    setMention(found ? { ...found, index: 0 } : null);
  };

  const insertMention = (candidate: MentionCandidate) => {
    if (!mention) return;
    const inserted = `@${candidate.name} `;
    const next = value.slice(0, mention.start) + inserted + value.slice(mention.end);
    onChange(next);
    setMention(null);
    const caret = mention.start + inserted.length;
    requestAnimationFrame(() => box.current?.setSelectionRange(caret, caret));
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (mention && mention.items.length > 0) {
      const count = mention.items.length;
      if (event.key === "ArrowDown" || event.key === "ArrowUp") {
        event.preventDefault();
        const step = event.key === "ArrowDown" ? 1 : -1;
        setMention({ ...mention, index: (mention.index + step + count) % count });
        return;
      }
      if (event.key === "Enter" || event.key === "Tab") {
        event.preventDefault();
        insertMention(mention.items[mention.index]!);
        return;
      }
      if (event.key === "Escape") {
        event.preventDefault();
        setMention(null);
        return;
      }
    }
    if (event.key === "Escape" && busy && value === "" && onStop) {
      event.preventDefault();
      onStop(event.metaKey || event.ctrlKey || event.shiftKey ? "discard" : "keep");
      return;
    }
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey) && queueable) {
      event.preventDefault();
      void submit("next");
      return;
    }
    if (event.key === "Enter" && !event.shiftKey && !event.ctrlKey && !event.metaKey) {
      event.preventDefault();
      void submit();
    }
  };

  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    element.style.height = "auto";
    element.style.height = `${element.scrollHeight}px`;
  }, [value]);

  const showStatus = draft.held && (hasText || files.length > 0);
  const narrow = typeof window !== "undefined" && window.innerWidth <= NARROW;
  const scope = draft.desktop ? "connection.send.window" : narrow ? "connection.send.mobile" : "connection.send.scope";
  let status: string | null = null;
  if (showStatus) {
    if (!online()) status = t("connection.send.kept");
    else if (blocked) status = files.length > 0 ? t("shell.composer.attachmentsLater") : t("connection.send.busy");
    else status = t("connection.send.ready");
  }

  const button = (() => {
    if (queueable && hasText && files.length === 0) {
      return (
        <span className="shell-composer__action">
          <Button className="shell-composer__send" title={t("shell.composer.queueHint")} onClick={() => void submit()}>
            {t("shell.composer.queue")}
          </Button>
          <IconButton icon={IconChevronUp} className="shell-composer__more" label={t("shell.composer.moreQueue")} aria-expanded={menu === "queue"} onClick={() => setMenu(menu === "queue" ? null : "queue")} />
          {menu === "queue" && (
            <span className="shell-composer__menu" role="menu">
              <Button role="menuitem" onClick={() => (setMenu(null), void submit("next"))}>
                {t("shell.composer.interject")}
              </Button>
            </span>
          )}
        </span>
      );
    }
    if (busy && !sendNow && onStop) {
      return (
        <span className="shell-composer__action">
          <Button className="shell-composer__stop" title={t("shell.composer.stopKeepTitle")} onClick={() => onStop("keep")}>
            {t("shell.composer.stopKeep")}
          </Button>
          <IconButton icon={IconChevronUp} className="shell-composer__more" label={t("shell.composer.moreStop")} aria-expanded={menu === "stop"} onClick={() => setMenu(menu === "stop" ? null : "stop")} />
          {menu === "stop" && (
            <span className="shell-composer__menu" role="menu">
              <Button role="menuitem" onClick={() => (setMenu(null), onStop("discard"))}>
                {t("shell.composer.stopDiscard")}
              </Button>
            </span>
          )}
        </span>
      );
    }
    return (
      <Button className="shell-composer__send" disabled={blocked || (!hasText && files.length === 0)} onClick={() => void submit()}>
        {t("shell.composer.send")}
      </Button>
    );
  })();

  const micLabel = dictation.isProcessing
    ? t("shell.composer.processing")
    : dictation.isRecording
      ? t("shell.composer.stopRecording")
      : t("shell.composer.dictation");

  return (
    <div className={`shell-composer${busy ? " is-busy" : ""}`} onDragOver={(event) => attachmentsEnabled && event.preventDefault()} onDrop={onDrop}>
      {chip && props.onUpdateChip && props.onCancelChip && (
        <QueuedChipView chip={chip} onUpdate={props.onUpdateChip} onCancel={props.onCancelChip} />
      )}
      {status && <p className="shell-composer__status" role="status">{status}</p>}
      {hint && !showStatus && <p className="shell-composer__status">{t("shell.composer.attachmentsLater")}</p>}
      {(draft.held || draft.otherDraft) && (
        <p className="shell-composer__scope">
          {draft.otherDraft && <span>{t("connection.send.other")} </span>}
          <span>{t(scope)}</span>
        </p>
      )}
      {files.length > 0 && (
        <ul className="shell-composer__files">
          {files.map((file, index) => (
            <li key={`${file.name}-${index}`} className="kit-attachment-chip">
              <span>{file.name}</span>
              <IconButton icon={IconClose}
                label={t("shell.composer.remove", { name: file.name })}
                onClick={() => draft.setFiles(files.filter((_, at) => at !== index))} />
            </li>
          ))}
        </ul>
      )}
      <div className="shell-composer__row">
        {attachmentsEnabled && (
          <>
            <IconButton icon={IconAttach} className="shell-composer__attach" label={t("shell.composer.attach")} title={t("shell.composer.attachHint")} onClick={() => picker.current?.click()} />
            <input
              ref={picker}
              type="file"
              multiple
              hidden
              accept={ATTACHMENT_ACCEPT}
              onChange={(event) => {
                addFiles(Array.from(event.target.files ?? []));
                event.target.value = "";
              }}
            />
          </>
        )}
        <TextArea
          ref={box}
          className={`shell-composer__input kit-dictation kit-dictation-${dictationPhase}${dictationPhase === "settled" ? " is-settling" : ""}`}
          rows={1}
          value={value}
          placeholder={placeholder}
          onChange={(event) => {
            onChange(event.target.value);
            updateMention(event.target.value, event.target.selectionStart ?? event.target.value.length);
          }}
          onKeyDown={onKeyDown}
          onPaste={onPaste}
        />
        {mention && mention.items.length > 0 && (
          <ul className="shell-composer__mentions" role="listbox">
            {mention.items.map((item, index) => (
              <li key={item.id} role="option" aria-selected={index === mention.index} onMouseDown={(event) => (event.preventDefault(), insertMention(item))}>
                {item.name}
              </li>
            ))}
          </ul>
        )}
        {dictation.isSupported && (
          <IconButton icon={IconMicrophone}
            className={`shell-composer__mic${dictation.isRecording ? " is-live" : ""}`}
            label={micLabel}
            title={micLabel}
            disabled={dictation.isProcessing}
            onClick={() => (dictation.isRecording ? dictation.stopRecording() : dictation.startRecording())}
          />
        )}
        {button}
      </div>
      {dictation.error && <p className="shell-composer__mic-error" role="alert">{dictation.error}</p>}
    </div>
  );
}
