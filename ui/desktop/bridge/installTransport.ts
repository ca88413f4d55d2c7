// Imported first by the desktop entry: the web client must never see the page's own
// fetch or WebSocket, which the content policy blocks anyway.
import { setTransport } from "../../client/api/transport";
import { edgeCall, onEdgeConnection, onEdgeEvent, ovraHttpConfirmed } from "../desktopCommands";
import { createBridgeTransport } from "./bridgeTransport";

const transport = createBridgeTransport({ edgeCall, ovraHttpConfirmed, onEdgeEvent, onEdgeConnection });
setTransport(transport);

// The window's automation and the benchmark drive the bridge through this handle. It
// grants nothing a page script could not already do through the page bridge, but a
// release has no use for it: only an automation build (the "automation" mode) has it,
// and the release bundle does not contain it at all.
if (import.meta.env.MODE === "automation") {
  Object.defineProperty(window, "__OVRA_TRANSPORT__", { value: Object.freeze({ ...transport }), enumerable: false });
}
