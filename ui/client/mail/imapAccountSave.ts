import type { ServerSettings } from "./imapSettings";

export interface ImapForm {
  address: string;
  password: string;
  displayName: string;
  settings: ServerSettings;
}

interface TestAnswer {
  imap?: { ok?: boolean; error?: string | null } | null;
  smtp?: { ok?: boolean; error?: string | null } | null;
}

/** The mail operations the IMAP form uses (the API client's, or a recording one in tests). */
export interface ImapAccountApi {
  createMailAccount(body: Record<string, unknown>): Promise<unknown>;
  updateMailAccount(id: string, body: Record<string, unknown>): Promise<unknown>;
  deleteMailAccount(id: string): Promise<unknown>;
  testMailAccount(id: string): Promise<unknown>;
}

export interface ImapTestResult {
  passed: boolean;
  imap: { ok: boolean; error: string | null };
  smtp: { ok: boolean; error: string | null };
  /** An earlier account this form made that could not be deleted: still on the server. */
  leftBehind: string | null;
}

/**
 * What the IMAP form has made on the server. A first "Test & save" creates the
 * account; pressing it again updates that same account rather than adding another,
 * unless the address changed meanwhile, when the earlier account is replaced. Cancel
 * deletes what the form made. A delete that fails is answered with the address, so the
 * person learns an account stayed on the server.
 */
export class ImapAccountSave {
  private made: { id: string; address: string } | null = null;

  constructor(private readonly api: ImapAccountApi) {}

  get accountId(): string | null {
    return this.made?.id ?? null;
  }

  async testAndSave(form: ImapForm): Promise<ImapTestResult> {
    const address = form.address.trim();
    const fields = { password: form.password, display_name: form.displayName.trim(), ...form.settings };
    let leftBehind: string | null = null;
    if (this.made && this.made.address === address.toLowerCase()) {
      await this.api.updateMailAccount(this.made.id, fields);
    } else {
      if (this.made) {
        leftBehind = await this.remove(this.made);
        this.made = null;
      }
      const created = (await this.api.createMailAccount({ address, ...fields })) as { id?: unknown };
      if (typeof created?.id !== "string") throw new Error("The server did not name the new account.");
      this.made = { id: created.id, address: address.toLowerCase() };
    }
    const answer = ((await this.api.testMailAccount(this.made.id)) ?? {}) as TestAnswer;
    const side = (part: TestAnswer["imap"]) => ({ ok: part?.ok === true, error: part?.error ?? null });
    const imap = side(answer.imap);
    const smtp = side(answer.smtp);
    return { passed: imap.ok && smtp.ok, imap, smtp, leftBehind };
  }

  /** Cancel and Back: deletes the account this form made; answers its address when that failed. */
  async cancel(): Promise<string | null> {
    const made = this.made;
    this.made = null;
    return made ? this.remove(made) : null;
  }

  private async remove(made: { id: string; address: string }): Promise<string | null> {
    try {
      await this.api.deleteMailAccount(made.id);
      return null;
    } catch {
      return made.address;
    }
  }
}
