#pragma once
// The operations the stand-in agent answers on its own, as a table of small handlers.
// A new operation is one more entry in `handlers()`; a handler that streams (events
// before its reply, or a reply much later) keeps the peer and sends through it.
#include "base/json.hpp"

#include <asio.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace stub_agent {

// The agent connection a request came on. Single-threaded: use it on the agent's
// io_context only. Sending on a connection that has closed does nothing.
class Peer {
public:
    virtual ~Peer() = default;
    virtual void send(const json& line) = 0;
    // One JSON text serialised by the caller, for lines too big to build as values.
    virtual void send_text(std::string line) = 0;
    virtual asio::any_io_executor executor() = 0;
};

// A handler answers one request: it returns the reply's members (the request's "id" is
// added by the caller), or nothing when it answers later through `peer`, or never.
using Handler = std::function<std::optional<json>(const json& request, const std::shared_ptr<Peer>& peer)>;

const std::map<std::string, Handler, std::less<>>& handlers();

// The reply to an operation without a handler or a scripted rule.
json unknown_operation(const std::string& op);

// Events pushed after a subscription in demo mode, so a window shows a live agent.
std::vector<json> welcome_events();

// `reply` with the request's "id" copied in unchanged, whatever its type.
json answer(const json& request, json reply);

}  // namespace stub_agent
