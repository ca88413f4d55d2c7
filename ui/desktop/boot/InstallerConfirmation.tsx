import type { ReactNode } from "react";
import { useDesktopTranslate } from "../i18n/useDesktopTranslate";
import type { ReviewedAddress } from "./AddressForm";
import { ConfirmationCard } from "./ConfirmationCard";
import appIcon from "../../../icons/128x128@2x.png";

export type SetupProfile = "fresh" | "existing" | "unknown";

interface InstallerConfirmationProps {
  profile: SetupProfile;
  context: ReviewedAddress | null;
  onContinue: () => Promise<boolean>;
  fallback: ReactNode;
  onEdit?: () => void;
}

/** The first screen of a fresh setup: the address form, then the card that confirms it. */
export function InstallerConfirmation({ profile, context, onContinue, fallback, onEdit }: InstallerConfirmationProps) {
  const translate = useDesktopTranslate();
  const card =
    profile === "fresh" && context !== null && context.organization.trim() !== "" && context.confirmedAddress.trim() !== "";
  const heading = profile === "fresh" && !card ? "desktop.install.open" : "desktop.firstrun.title";
  return (
    <main className="app-web-firstrun installer">
      <section className="app-firstrun" aria-labelledby="installer-heading">
        <img src={appIcon} width={56} height={56} alt="" />
        <h1 id="installer-heading">{translate(heading)}</h1>
        {card && context !== null ? (
          <ConfirmationCard
            key={`${context.organization}\n${context.confirmedAddress}`}
            organization={context.organization}
            address={context.confirmedAddress}
            onContinue={onContinue}
            onEdit={onEdit}
          />
        ) : (
          <p role="status">{translate(profile === "unknown" ? "desktop.install.unknown" : "desktop.install.missing")}</p>
        )}
        {profile === "fresh" && !card && fallback}
      </section>
    </main>
  );
}
