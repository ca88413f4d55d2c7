import { BridgeCheck } from "./BridgeCheck";

export function App() {
  return (
    <main>
      <h1>Ovra</h1>
      <p id="status">Starting…</p>
      <BridgeCheck />
    </main>
  );
}
