#pragma once
// The small part of RFC 6455 the stand-in needs on both ends (the bridged sockets it
// opens to a server, and the demo server's echo route).
#include <asio.hpp>
#include <asio/experimental/as_tuple.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stub_agent::websocket {

enum Opcode : std::uint8_t { CONTINUATION = 0, TEXT = 1, BINARY = 2, CLOSE = 8, PING = 9, PONG = 10 };

struct Frame {
    bool final = true;
    std::uint8_t opcode = TEXT;
    std::string payload;
};

// Larger frames end the connection: nothing the tests or the demo send comes close.
constexpr std::size_t MAX_FRAME = 128u << 20;


// A fresh Sec-WebSocket-Key: 16 random bytes in Base64.
std::string client_key();
// The Sec-WebSocket-Accept value that proves a server read `key`.
std::string accept_for(std::string_view key);

// One frame on the wire. Clients must mask what they send; servers must not.
std::string encode(std::uint8_t opcode, std::string_view payload, bool masked);
// The payload of a close frame: the code, then the reason.
std::string close_payload(std::uint16_t code, std::string_view reason);

// Reads one frame; `buffer` keeps bytes read past it. Nothing on a read error, an
// oversized frame or a closed stream.
asio::awaitable<std::optional<Frame>> read_frame(asio::ip::tcp::socket& socket, std::string& buffer);

// Header lookup in a raw HTTP head, by lower-case name; the value is trimmed.
std::optional<std::string> header(std::string_view head, std::string_view lower_name);

}  // namespace stub_agent::websocket
