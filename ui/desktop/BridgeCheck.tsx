import { useEffect, useState } from "react";
import { getTransport } from "../client/api/transport";
import { edgeConnected, onEdgeConnection } from "./desktopCommands";

// Shows, until the real screens arrive, that a request and a socket reach the server
// through the agent: the answer of "/api/health" and an echo over "/api/ws/echo". It runs
// on request only, so that an idle window sends the agent nothing of its own.
export function BridgeCheck() {
  const [connected, setConnected] = useState(false);
  const [asked, setAsked] = useState(0);
  const [health, setHealth] = useState("…");
  const [echo, setEcho] = useState("…");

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
    setEcho("…");
    const transport = getTransport();
    transport
      .fetch("/api/health")
      .then(async (response) => `${response.status} ${await response.text()}`)
      .then((text) => active && setHealth(text), (error: unknown) => active && setHealth(String(error)));
    const socket = new transport.WebSocket("/api/ws/echo");
    socket.onopen = () => socket.send("ping");
    socket.onmessage = (event) => {
      if (active) setEcho(String(event.data));
    };
    socket.onclose = (event) => {
      if (active) setEcho((shown) => (shown === "…" ? `closed ${event.code} ${event.reason}` : shown));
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
        <dt>/api/health</dt>
        <dd id="bridge-http">{health}</dd>
        <dt>/api/ws/echo</dt>
        <dd id="bridge-socket">{echo}</dd>
      </dl>
    </section>
  );
}
