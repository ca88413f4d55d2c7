import { useEffect, useState } from "react";
import { lazyModule } from "../kit/lazyModule";

// The QR library is only needed once a code is shown, so it loads with the link step.
const loadQr = lazyModule(() => import("qrcode"));

/** A QR code as a picture: error correction M, a quiet zone of 4 modules, black on white. */
export function QrCode({ text, label }: { text: string; label: string }) {
  const [source, setSource] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    setSource(null);
    loadQr()
      .then((qr) =>
        qr.toDataURL(text, { errorCorrectionLevel: "M", margin: 4, scale: 6, color: { dark: "#000000ff", light: "#ffffffff" } }),
      )
      .then(
        (url) => live && setSource(url),
        () => undefined,
      );
    return () => {
      live = false;
    };
  }, [text]);
  if (source === null) return <div className="wa-qr__slot" aria-busy="true" />;
  return <img className="wa-qr__image" src={source} alt={label} data-qr-text-length={text.length} />;
}
