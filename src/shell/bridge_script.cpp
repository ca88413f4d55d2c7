#include "shell/bridge_script.hpp"

namespace shell {

const std::string_view BRIDGE_SCRIPT = R"js((() => {
  "use strict";
  if (window.location.origin !== "ovra://localhost" || window.__OVRA_IPC__) return;
  // Captured before any page script runs, so a page that replaces fetch or JSON cannot
  // change how its own calls reach the shell.
  const post = window.fetch.bind(window);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const listeners = new Map();
  let nextListener = 1;

  const invoke = (command, args) =>
    post("ipc://localhost/" + encodeURIComponent(String(command)), {
      method: "POST",
      headers: { "Content-Type": "text/plain" },
      body: stringify(args === undefined ? {} : args),
    }).then(async (response) => {
      const text = await response.text();
      if (!response.ok) throw new Error(text || "the command failed");
      return text === "" ? null : parse(text);
    });

  const listen = async (event, handler) => {
    const name = String(event);
    let handlers = listeners.get(name);
    const first = handlers === undefined;
    if (first) {
      handlers = new Map();
      listeners.set(name, handlers);
    }
    const id = nextListener++;
    handlers.set(id, handler);
    if (first) {
      try {
        await invoke("event_listen", { event: name });
      } catch (error) {
        handlers.delete(id);
        if (handlers.size === 0) listeners.delete(name);
        throw error;
      }
    }
    let active = true;
    return () => {
      if (!active) return;
      active = false;
      const current = listeners.get(name);
      if (current === undefined) return;
      current.delete(id);
      if (current.size === 0) {
        listeners.delete(name);
        invoke("event_unlisten", { event: name }).catch(() => {});
      }
    };
  };

  // Called by the shell with [[event, payload], ...] in emission order.
  const deliver = (batch) => {
    for (const [event, payload] of batch) {
      const handlers = listeners.get(event);
      if (handlers === undefined) continue;
      for (const handler of [...handlers.values()]) {
        try {
          handler({ event, payload });
        } catch (error) {
          setTimeout(() => { throw error; });
        }
      }
    }
  };

  Object.defineProperty(window, "__OVRA_IPC__", {
    value: Object.freeze({ invoke, listen, deliver }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
)js";

}  // namespace shell
