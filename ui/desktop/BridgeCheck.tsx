import { useEffect, useState } from "react";
import { getTransport } from "../client/api/transport";
import { edgeConnected, onEdgeConnection } from "./desktopCommands";

// Shows, until the real screens arrive, that a request and a socket reach the server
// through the agent: the signed-in user from "/api/me" and the first message of the
// realtime socket "/api/ws". It runs on request only, so that an idle window sends the
// agent nothing of its own.
export function BridgeCheck() {
  const [connected, setConnected] = useState(false);
  const [asked, setAsked] = useState(0);
  const [health, setHealth] = useState("…");
  const [greeting, setGreeting] = useState("…");

  useEffect(() => {
    let active = true;
    let unlisten: (() => void) | null = null;
    onEdgeConnection((now) => active && setConnected(now)).then(
      (stop) => (active ? (unlisten = stop) : stop()),
      () => {},
    );
    edgeConnected().then((now) => active && now === true && setConnected(true), () => {});
    return () => {
      active = false;
      unlisten?.();
    };
  }, []);

  useEffect(() => {
    if (!connected || asked === 0) return;
    let active = true;
    setHealth("…");
    setGreeting("…");
    const transport = getTransport();
    transport
      .fetch("/api/me")
      .then(async (response) => `${response.status} ${await response.text()}`)
      .then((text) => active && setHealth(text), (error: unknown) => active && setHealth(String(error)));
    const socket = new transport.WebSocket("/api/ws");
    socket.onmessage = (event) => {
      let type = String(event.data);
      try {
        type = String((JSON.parse(type) as { type?: unknown }).type);
      } catch {
        // Not JSON: show it as it came.
      }
      if (active) setGreeting((shown) => (shown === "…" ? type : shown));
    };
    socket.onclose = (event) => {
      if (active) setGreeting((shown) => (shown === "…" ? `closed ${event.code} ${event.reason}` : shown));
    };
    return () => {
      active = false;
      socket.close();
    };
  }, [connected, asked]);

  return (
    <section className="bridge-check">
      <button id="bridge-try" type="button" disabled={!connected} onClick={() => setAsked((count) => count + 1)}>
        Try the bridge
      </button>
      <dl>
        <dt>/api/me</dt>
        <dd id="bridge-http">{health}</dd>
        <dt>/api/ws</dt>
        <dd id="bridge-socket">{greeting}</dd>
      </dl>
    </section>
  );
}
