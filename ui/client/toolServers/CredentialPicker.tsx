import { useTranslate } from "../i18n/useTranslate";
import { Select } from "../kit";
import type { CredentialChoices } from "./records";

export interface CredentialPickerProps {
  choices: CredentialChoices;
  value: string | null;
  onChange: (id: string | null) => void;
  /** The system's name, for the note on a credential limited to some agents. */
  system: string;
  /** List only the credentials allowed for the host. */
  onlyAllowed?: boolean;
  disabled?: boolean;
  label?: string;
}

/** One of the person's stored credentials for a system, with why a choice would not work. */
export function CredentialPicker({ choices, value, onChange, system, onlyAllowed = false, disabled, label }: CredentialPickerProps) {
  const t = useTranslate();
  const { host, credentials } = choices;
  if (credentials.length === 0) return <p className="credential-picker__note">{t("connect.manage.empty")}</p>;
  const allowed = credentials.filter((credential) => credential.allowed);
  if (onlyAllowed && allowed.length === 0) return <p className="credential-picker__note">{t("connect.manage.noAllowed", { host })}</p>;
  const listed = onlyAllowed ? allowed : credentials;
  const chosen = credentials.find((credential) => credential.id === value) ?? null;
  return (
    <div className="credential-picker">
      <Select label={label ?? t("connect.manage.choose")} value={chosen?.id ?? ""} disabled={disabled} onChange={(event) => onChange(event.target.value === "" ? null : event.target.value)}>
        <option value="">—</option>
        {listed.map((credential) => (
          <option key={credential.id} value={credential.id}>
            {credential.name}
          </option>
        ))}
      </Select>
      {onlyAllowed ? <p className="credential-picker__note">{t("connect.manage.allowed", { host, allowed: allowed.length, total: credentials.length })}</p> : null}
      {chosen && !chosen.allowed ? (
        <p className="credential-picker__note" role="alert">
          {t("connect.manage.mismatch", { name: chosen.name, host })}
        </p>
      ) : null}
      {chosen && chosen.allowed && chosen.limited_to.length > 0 ? (
        <p className="credential-picker__note">{t("connect.manage.limited", { name: chosen.name, who: chosen.limited_to.join(", "), system })}</p>
      ) : null}
    </div>
  );
}
