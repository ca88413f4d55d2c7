// The feed test view for the real window: the window's automation runs this bundle in
// the shipped page, which keeps its bridged transport on a window handle and already
// carries the stylesheet. Nothing of it is ever part of the shipped front end.
import { createRoot } from "react-dom/client";
import { setTransport, type Transport } from "../client/api/transport";
import { FeedHarness } from "./FeedHarness";

const page = window as unknown as { __OVRA_TRANSPORT__?: Transport; __OVRA_TEST_CONVERSATION__?: string };
if (page.__OVRA_TRANSPORT__) setTransport(page.__OVRA_TRANSPORT__);
const host = document.createElement("div");
host.id = "feed-in-window";
// Over the whole window, so the feed has the window's height whatever the page shows.
host.style.cssText = "position:fixed;inset:0;z-index:1000;";
document.body.append(host);
createRoot(host).render(<FeedHarness convId={page.__OVRA_TEST_CONVERSATION__ ?? ""} />);
