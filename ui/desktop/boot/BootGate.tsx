import { useCallback, useState } from "react";
import { isPlainObject } from "../../client/kit/isPlainObject";
import { configSave } from "../desktopCommands";
import { useDocumentLanguage } from "../i18n/useDocumentLanguage";
import { AddressForm, type ReviewedAddress } from "./AddressForm";
import { CloseHeldNotice } from "./CloseHeldNotice";
import { DesktopLanguage } from "./DesktopLanguage";
import { DesktopRoot } from "./DesktopRoot";
import { InstallerConfirmation } from "./InstallerConfirmation";
import type { PortableBoot } from "./pageGlobal";
import { serverOrigin } from "./serverOrigin";
import { waitForServer } from "./waitForServer";

/**
 * The page's first decision: a computer whose agent is already set up goes straight to
 * the desktop root; a fresh (or unreadable) one first confirms its Ovra address.
 */
export function BootGate({ boot }: { boot: PortableBoot }) {
  const language = useDocumentLanguage();
  const [reviewed, setReviewed] = useState<ReviewedAddress | null>(null);
  const [committed, setCommitted] = useState(false);
  const [failed, setFailed] = useState(false);

  const continueSetup = useCallback(async (): Promise<boolean> => {
    if (reviewed === null) return false;
    const address = `${reviewed.confirmedAddress}/api`;
    let reply: unknown;
    try {
      reply = await configSave({ ovra_api: address }, language, boot.previous);
    } catch {
      setFailed(true);
      return false;
    }
    if (isPlainObject(reply) && reply.cancelled === true) return false;
    const saved = isPlainObject(reply) && reply.ok === true && reply.committed === true;
    if (!saved || !(await waitForServer(address))) {
      setFailed(true);
      return false;
    }
    setCommitted(true);
    return true;
  }, [reviewed, language, boot.previous]);

  if (committed || boot.profile === "existing") return <DesktopRoot canCorrect={committed} />;
  return (
    <DesktopLanguage>
      <CloseHeldNotice />
      <InstallerConfirmation
        profile={failed ? "unknown" : boot.profile}
        context={reviewed}
        onContinue={continueSetup}
        fallback={<AddressForm initial={serverOrigin(boot.previous ?? "") ?? ""} onReview={setReviewed} />}
        onEdit={reviewed === null ? undefined : () => setReviewed(null)}
      />
    </DesktopLanguage>
  );
}
