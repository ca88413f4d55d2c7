import { useTranslate } from "../i18n/useTranslate";
import { Button } from "../kit";
import { ServiceMark, type MarkKind } from "./ServiceMark";

export interface ServiceTileProps {
  mark: MarkKind;
  name: string;
  description: string;
  small?: string;
  /** What the button does, for whoever cannot see the tile ("Connect Google Drive"). */
  actionLabel: string;
  /** The button's text; "Connect" unless given. */
  buttonText?: string;
  onAction: () => void;
}

/** One service a person can connect: its mark, name, a line on what it gives and the button. */
export function ServiceTile({ mark, name, description, small, actionLabel, buttonText, onAction }: ServiceTileProps) {
  const t = useTranslate();
  return (
    <div className="service-tile">
      <ServiceMark kind={mark} />
      <div className="service-tile__text">
        <strong>{name}</strong>
        <p>{description}</p>
        {small ? <p className="service-tile__small">{small}</p> : null}
      </div>
      <Button variant="primary" aria-label={actionLabel} onClick={onAction}>
        {buttonText ?? t("mail.connect")}
      </Button>
    </div>
  );
}
