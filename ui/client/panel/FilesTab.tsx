import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { MarkdownView } from "../feed/MarkdownView";
import { useTranslate } from "../i18n/useTranslate";
import { useRequestGuard } from "../kit/useRequestGuard";
import type { DirectoryEntry, FileSource } from "./fileSource";
import { uploadFailure, uploadNotice, type UploadNotice } from "./panelFormatters";
import { Button, IconButton, IconClose, IconDownload, IconStar, ItemButton } from "../kit";

/** The context star of the rows: whether a file is attached to the thread's context, and the toggle. */
export interface ContextStar {
  attached: (path: string) => boolean;
  toggle: (path: string) => void;
}

interface FilesTabProps {
  source: FileSource;
  star?: ContextStar | null;
}

/** A folder tree with a viewer, and the actions the folder allows (upload, new folder, delete). */
export function FilesTab({ source, star = null }: FilesTabProps) {
  const t = useTranslate();
  const begin = useRequestGuard();
  const beginRead = useRequestGuard();
  const beginUpload = useRequestGuard();
  const [refresh, setRefresh] = useState(0);
  const [root, setRoot] = useState<DirectoryEntry[] | "loading" | "failed">("loading");
  const [open, setOpen] = useState<{ path: string; content: string | null } | null>(null);
  const [notice, setNotice] = useState<UploadNotice | null>(null);
  const [uploading, setUploading] = useState(false);
  const picker = useRef<HTMLInputElement>(null);
  const box = useRef<HTMLDivElement>(null);
  const scroll = useRef(0);

  useEffect(() => {
    const current = begin();
    setRoot("loading");
    source.list("").then(
      (entries) => current() && setRoot(entries),
      () => current() && setRoot("failed"),
    );
  }, [source, begin, refresh]);

  // The list comes back where it was when the viewer closes.
  useLayoutEffect(() => {
    if (!open && box.current) box.current.scrollTop = scroll.current;
  }, [open]);

  const reread = useCallback(() => setRefresh((count) => count + 1), []);

  const openFile = (path: string) => {
    scroll.current = box.current?.scrollTop ?? 0;
    const current = beginRead();
    setOpen({ path, content: null });
    source.read(path).then(
      (content) => current() && setOpen({ path, content }),
      () => current() && setOpen({ path, content: t("panel.couldNotRead") }),
    );
  };

  const newFolder = () => {
    const name = window.prompt(t("panel.newFolderPrompt"))?.trim();
    if (!name || !source.makeDirectory) return;
    source.makeDirectory(name).then(reread, () => undefined);
  };

  const remove = (path: string) => {
    if (!source.remove || !window.confirm(t("panel.confirmDelete", { path }))) return;
    source.remove(path).then(reread, () => undefined);
  };

  const upload = (list: FileList | null) => {
    const files = list ? [...list] : [];
    if (picker.current) picker.current.value = "";
    if (files.length === 0) return;
    setUploading(true);
    setNotice(null);
    const sent = files.map((file) => file.name);
    const current = beginUpload();
    source.upload(files).then(
      (reply) => {
        if (!current()) return;
        setUploading(false);
        setNotice(uploadNotice(reply, sent, t));
        reread();
      },
      (error: unknown) => {
        if (!current()) return;
        setUploading(false);
        const failure = uploadFailure(error, files, t);
        setNotice({ text: failure.text, error: failure.error });
        if (failure.refresh) reread();
      },
    );
  };

  if (open) {
    return (
      <div className="file-viewer" data-path={open.path}>
        <header className="file-viewer__header">
          <Button className="file-viewer__back" onClick={() => setOpen(null)}>
            ← {open.path}
          </Button>
          <IconButton icon={IconDownload}
            className="file-viewer__download"
            title={t("panel.downloadFile")}
            label={t("panel.file.downloadLabel", { name: open.path })}
            onClick={() => source.download(open.path).catch((error: unknown) => console.warn("The download failed:", error))} />
        </header>
        {open.content === null ? (
          <p>{t("common.loading")}</p>
        ) : open.path.toLowerCase().endsWith(".md") ? (
          // A workspace's Markdown is as untrusted as a model's: the feed's renderer and rules.
          <div className="file-viewer__markdown">
            <MarkdownView content={open.content} />
          </div>
        ) : (
          <pre className="file-viewer__text">{open.content}</pre>
        )}
      </div>
    );
  }

  return (
    <div className="files" ref={box}>
      <div className="files__actions">
        {source.makeDirectory ? (
          <Button className="files__new-folder" onClick={newFolder}>
            {t("panel.newFolder")}
          </Button>
        ) : null}
        <Button className="files__upload" disabled={uploading} onClick={() => picker.current?.click()}>
          {t("panel.uploadFiles")}
        </Button>
        <input ref={picker} type="file" multiple hidden className="files__picker" onChange={(event) => upload(event.target.files)} />
      </div>
      {notice ? (
        <Button className={`panel-notice files__notice${notice.error ? " is-error" : ""}`} title={t("panel.dismiss")} onClick={() => setNotice(null)}>
          {notice.text}
        </Button>
      ) : null}
      {root === "loading" ? (
        <p className="files__note">{t("common.loading")}</p>
      ) : root === "failed" ? (
        <p className="files__note">{t("panel.file.loadFailed")}</p>
      ) : root.length === 0 ? (
        <p className="files__note">{t("panel.file.empty")}</p>
      ) : (
        // A new key after every refresh drops the open folders' late answers with their rows.
        <ul className="files__tree" key={refresh}>
          {root.map((entry) => (
            <FileRow key={entry.path} entry={entry} depth={0} source={source} star={star} onOpen={openFile} onDelete={remove} />
          ))}
        </ul>
      )}
    </div>
  );
}

interface FileRowProps {
  entry: DirectoryEntry;
  depth: number;
  source: FileSource;
  star: ContextStar | null;
  onOpen: (path: string) => void;
  onDelete: (path: string) => void;
}

function FileRow({ entry, depth, source, star, onOpen, onDelete }: FileRowProps) {
  const t = useTranslate();
  const [children, setChildren] = useState<DirectoryEntry[] | null>(null);
  const begin = useRequestGuard();
  const toggle = () => {
    if (!entry.is_dir) return onOpen(entry.path);
    const current = begin();
    if (children) return setChildren(null);
    source.list(entry.path).then((found) => current() && setChildren(found), () => undefined);
  };
  const attached = star?.attached(entry.path) ?? false;
  return (
    <li className="files__row" data-path={entry.path}>
      <div className="files__line">
        <ItemButton className="files__entry" style={{ paddingLeft: depth * 14 + 12 }} onClick={toggle}>
          {entry.is_dir ? (children ? "▾ " : "▸ ") : ""}
          {entry.name}
        </ItemButton>
        {star && !entry.is_dir ? (
          <IconButton
            icon={IconStar}
            className={`files__star${attached ? " is-attached" : ""}`}
            pressed={attached}
            label={t(attached ? "panel.file.detachLabel" : "panel.file.attachLabel")}
            title={t(attached ? "panel.file.detachTitle" : "panel.file.attachTitle")}
            onClick={() => star.toggle(entry.path)}
          />
        ) : null}
        {source.remove ? (
          <IconButton icon={IconClose} className="files__delete" label={t("panel.file.deleteLabel", { name: entry.name })} onClick={() => onDelete(entry.path)} />
        ) : null}
      </div>
      {children ? (
        <ul>
          {children.map((child) => (
            <FileRow key={child.path} entry={child} depth={depth + 1} source={source} star={star} onOpen={onOpen} onDelete={onDelete} />
          ))}
        </ul>
      ) : null}
    </li>
  );
}
