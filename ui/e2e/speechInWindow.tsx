// Dictation for the real window: the window's automation runs this bundle in the shipped
// page, which keeps its bridged transport on a window handle, so the transcription
// socket and the upload go through the bridge and the stand-in agent. Nothing of it is
// ever part of the shipped front end.
import { setTransport, type Transport } from "../client/api/transport";
import { apiServices } from "../client/services/servicesMap";
import { ServerDictation } from "../client/speech/Dictation";

const page = window as unknown as {
  __OVRA_TRANSPORT__?: Transport;
  dictateInWindow?: (ms: number) => Promise<{ finals: string[]; errors: string[]; rate: number }>;
};
if (page.__OVRA_TRANSPORT__) setTransport(page.__OVRA_TRANSPORT__);

page.dictateInWindow = async (ms) => {
  const finals: string[] = [];
  const errors: string[] = [];
  let finished: () => void = () => undefined;
  const done = new Promise<void>((resolve) => (finished = resolve));
  const dictation = new ServerDictation(apiServices().dictation, {
    onTranscript: (text, final) => {
      if (!final) return;
      finals.push(text);
      finished();
    },
    onError: (message) => {
      errors.push(message);
      finished();
    },
    onChange: () => undefined,
  });
  await dictation.start();
  await new Promise((resolve) => setTimeout(resolve, ms));
  await dictation.stop();
  await Promise.race([done, new Promise((resolve) => setTimeout(resolve, 8000))]);
  return { finals, errors, rate: 16000 };
};
