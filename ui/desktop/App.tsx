import { BridgeCheck } from "./BridgeCheck";
import { RealtimeStatus } from "./RealtimeStatus";

export function App() {
  return (
    <main>
      <h1>Ovra</h1>
      <p id="status">Starting…</p>
      <BridgeCheck />
      <RealtimeStatus />
    </main>
  );
}
