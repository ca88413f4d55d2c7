/*
 * Holds the script that links a page to the shell. Commands go out as POST requests, and events
 * come back in three ways: with a command's reply, as the answer to an open poll, or through a
 * direct call to deliver(). All three end in accept(), which puts the numbered deliveries in order
 * before dispatch() runs the page's handlers. The first handler for an event registers it with the
 * shell, and only then does polling start, since the shell knows the page by the id sent with that
 * registration; removing the last handler unregisters the event.
 */
#include "shell/bridge_script.hpp"

namespace shell {

// Delivery numbers must start at 0 for each document and leave no gap: if 1 arrives first it waits
// in `early`, and when 0 comes both are handed on and 2 is expected. A missing number would hold
// back all later ones, while a repeated old one is dropped. A refused poll stops collecting until
// the next listen() call, but a failed request is retried after 200 ms. An entry placed at [4, 10]
// gets a view of bytes 4 to 13 of the shared buffer, not a copy. The raw string ends at its
// closing delimiter, so the script must not contain that sequence.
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
  // This document's own id: the shell hands events only to the page that listens now.
  const page = Math.random().toString(36).slice(2) + Date.now().toString(36);
  let collecting = false;

  const invoke = (command, args) =>
    post("ipc://localhost/" + encodeURIComponent(String(command)), {
      method: "POST",
      headers: { "Content-Type": "text/plain" },
      body: stringify(args === undefined ? {} : args),
    }).then(async (response) => {
      const text = await response.text();
      if (!response.ok) throw new Error(text || "the command failed");
      if (text === "") return null;
      const value = parse(text);
      // Events that came with the reply: handed on first, in their place in the order.
      if ((response.headers.get("Content-Type") || "").startsWith("application/x-ovra-reply-events+json")) {
        accept(value[0], value[1]);
        return value[2];
      }
      return value;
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
        await invoke("event_listen", { event: name, page });
      } catch (error) {
        handlers.delete(id);
        if (handlers.size === 0) listeners.delete(name);
        throw error;
      }
    }
    collect();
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

  // Handlers of one batch of [[event, payload], ...], in emission order.
  const dispatch = (batch) => {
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

  // The shell numbers its deliveries; they may arrive out of turn (two ways in) and are
  // handed on strictly in their order.
  let expected = 0;
  const early = new Map();
  const accept = (number, batch) => {
    if (typeof number !== "number" || !Array.isArray(batch) || number < expected) return;
    early.set(number, batch);
    while (early.has(expected)) {
      const next = early.get(expected);
      early.delete(expected);
      expected += 1;
      try {
        dispatch(next);
      } catch {
        // A malformed entry: the rest of that batch is dropped, later ones still come.
      }
    }
  };

  // Small deliveries answer a call the page keeps open, reopened as soon as it is
  // answered; a refusal means this document no longer listens, and collecting stops.
  let polling = false;
  const round = () => {
    if (polling) return;
    polling = true;
    post("ipc://localhost/event_poll", {
      method: "POST",
      headers: { "Content-Type": "text/plain" },
      body: stringify({ page }),
    }).then(async (response) => {
      const text = await response.text();
      polling = false;
      if (!response.ok) {
        collecting = false;
        return;
      }
      round();
      let delivery;
      try {
        delivery = parse(text);
      } catch {
        return;
      }
      if (Array.isArray(delivery)) accept(delivery[0], delivery[1]);
    }).catch(() => {
      polling = false;
      setTimeout(round, 200);
    });
  };
  const collect = () => {
    if (collecting) return;
    collecting = true;
    round();
  };

  // Large deliveries come as calls with the text of [page, number, batch]: with the page it
  // is meant for and its own number; only this document's own are taken. Read as JSON,
  // like the poll's answers, so both ways mean the same. One with bytes comes with them
  // as one buffer from the shell's extension: such an entry is [event, payload, [offset,
  // length]], and its payload gets its bytes as "data", or null when the buffer could not
  // be handed over, so that what they belonged to fails rather than comes out short.
  const Bytes = Uint8Array;
  const deliver = (text, buffer) => {
    if (typeof text !== "string") return;
    let delivery;
    try {
      delivery = parse(text);
    } catch {
      return;
    }
    if (!Array.isArray(delivery) || delivery[0] !== page) return;
    const batch = delivery[2];
    if (Array.isArray(batch)) {
      for (const entry of batch) {
        if (!Array.isArray(entry) || entry.length < 3) continue;
        const [, payload, place] = entry;
        if (payload === null || typeof payload !== "object") continue;
        try {
          payload.data = buffer === undefined ? null : new Bytes(buffer, place[0], place[1]);
        } catch {
          payload.data = null;
        }
      }
    }
    accept(delivery[1], batch);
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
