import { useId, useState, type FormEvent } from "react";
import { useDesktopTranslate } from "../i18n/useDesktopTranslate";
import { serverOrigin } from "./serverOrigin";
import { Button, TextField } from "../../client/kit";

export interface ReviewedAddress {
  organization: string;
  confirmedAddress: string;
}

/** Where the person types their organization's Ovra address; reviewing never saves. */
export function AddressForm({ initial, onReview }: { initial: string; onReview: (reviewed: ReviewedAddress) => void }) {
  const translate = useDesktopTranslate();
  const id = useId();
  const [text, setText] = useState(initial);
  const [invalid, setInvalid] = useState(false);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const origin = serverOrigin(text);
    if (origin === null) {
      setInvalid(true);
      return;
    }
    onReview({ organization: new URL(origin).hostname, confirmedAddress: origin });
  };

  return (
    <form className="installer-address-form" noValidate onSubmit={submit}>
      <label htmlFor={`${id}-address`}>{translate("desktop.install.address")}</label>
      <TextField
        id={`${id}-address`}
        type="url"
        value={text}
        spellCheck={false}
        autoComplete="off"
        autoCapitalize="off"
        dir="ltr"
        aria-describedby={`${id}-help`}
        aria-invalid={invalid || undefined}
        onChange={(event) => {
          setText(event.target.value);
          setInvalid(false);
        }}
      />
      <p id={`${id}-help`}>{translate("desktop.install.manualHelp")}</p>
      {invalid && <p role="alert">{translate("desktop.install.invalid")}</p>}
      <Button type="submit">{translate("desktop.install.review")}</Button>
    </form>
  );
}
