/*
 * Builds and reads WebSocket frames and computes the two key values of the opening handshake.
 * Reading works on a buffer the caller keeps for each socket: bytes are added until a whole frame
 * is there, the frame is cut off the front, and what is left belongs to the next one. The same
 * buffer must therefore be passed to each read on a socket.
 */
#include "websocket.hpp"
#include "base/base64.hpp"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#endif

namespace stub_agent::websocket {

using asio::experimental::as_tuple;
constexpr auto use_tuple = as_tuple(asio::use_awaitable);

std::string client_key() {
    unsigned char nonce[16];
    RAND_bytes(nonce, sizeof nonce);
    return base64::encode(std::string_view(reinterpret_cast<const char*>(nonce), sizeof nonce));
}

// The key is joined as the text that was sent, without decoding it. The SHA-1 digest is 20 raw
// bytes, which base64 turns into 28 characters.
std::string accept_for(std::string_view key) {
    std::string text = std::string(key) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return base64::encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::string encode(std::uint8_t opcode, std::string_view payload, bool masked) {
    std::string frame;
    // The longest header is 14 bytes: 2 fixed, 8 of length and 4 of mask key.
    frame.reserve(payload.size() + 14);
    frame.push_back(static_cast<char>(0x80 | opcode));
    const char mask_bit = masked ? static_cast<char>(0x80) : 0;
    // Lengths take the shortest form, high byte first. Unmasked, 5 bytes give `05`; 300 give 126
    // followed by `01 2C`; 70000 give 127 followed by eight bytes.
    if (payload.size() < 126) {
        frame.push_back(static_cast<char>(mask_bit | static_cast<char>(payload.size())));
    } else if (payload.size() <= 0xFFFF) {
        frame.push_back(static_cast<char>(mask_bit | 126));
        frame.push_back(static_cast<char>(payload.size() >> 8));
        frame.push_back(static_cast<char>(payload.size() & 0xFF));
    } else {
        frame.push_back(static_cast<char>(mask_bit | 127));
        for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(static_cast<char>((payload.size() >> shift) & 0xFF));
    }
    if (!masked) {
        frame.append(payload);
        return frame;
    }
    unsigned char key[4];
    RAND_bytes(key, sizeof key);
    frame.append(reinterpret_cast<const char*>(key), sizeof key);
    std::size_t start = frame.size();
    frame.append(payload);
    // The key position counts from the start of the payload, not of the frame, as the receiver
    // does when it undoes the mask.
    for (std::size_t i = 0; i < payload.size(); ++i) frame[start + i] = static_cast<char>(frame[start + i] ^ key[i % 4]);
    return frame;
}

// The code goes first, high byte first: 1000 becomes `03 E8`.
std::string close_payload(std::uint16_t code, std::string_view reason) {
    std::string payload;
    payload.push_back(static_cast<char>(code >> 8));
    payload.push_back(static_cast<char>(code & 0xFF));
    payload.append(reason);
    return payload;
}

namespace {

// May read past `wanted`; the surplus stays in `buffer`. False means the connection ended or
// failed first.
asio::awaitable<bool> fill(asio::ip::tcp::socket& socket, std::string& buffer, std::size_t wanted) {
    while (buffer.size() < wanted) {
        char bytes[65536];
        auto [error, count] = co_await socket.async_read_some(asio::buffer(bytes), use_tuple);
        if (error) co_return false;
        buffer.append(bytes, count);
    }
    co_return true;
}

}  // namespace

asio::awaitable<std::optional<Frame>> read_frame(asio::ip::tcp::socket& socket, std::string& buffer) {
    if (!co_await fill(socket, buffer, 2)) co_return std::nullopt;
    // Looks into `buffer` afresh on each call, so it stays valid after `fill` has made the string
    // grow. The cast keeps bytes from 0x80 up from turning negative.
    auto byte = [&](std::size_t index) { return static_cast<unsigned char>(buffer[index]); };
    Frame frame;
    frame.final = (byte(0) & 0x80) != 0;
    frame.opcode = byte(0) & 0x0F;
    const bool masked = (byte(1) & 0x80) != 0;
    std::uint64_t length = byte(1) & 0x7F;
    std::size_t offset = 2;
    if (length == 126 || length == 127) {
        std::size_t bytes = length == 126 ? 2 : 8;
        if (!co_await fill(socket, buffer, offset + bytes)) co_return std::nullopt;
        length = 0;
        // After a 126, the bytes `01 2C` give 1 × 256 + 44 = 300.
        for (std::size_t i = 0; i < bytes; ++i) length = (length << 8) | byte(offset + i);
        offset += bytes;
    }
    // Checked before the payload is read, so an announced length above the limit does not make the
    // buffer grow to that size. The header stays in the buffer, so reading cannot resume after
    // this.
    if (length > MAX_FRAME) co_return std::nullopt;
    unsigned char key[4] = {0, 0, 0, 0};
    if (masked) {
        if (!co_await fill(socket, buffer, offset + 4)) co_return std::nullopt;
        for (int i = 0; i < 4; ++i) key[i] = byte(offset + static_cast<std::size_t>(i));
        offset += 4;
    }
    if (!co_await fill(socket, buffer, offset + length)) co_return std::nullopt;
    frame.payload = buffer.substr(offset, length);
    buffer.erase(0, offset + length);
    if (masked) {
        for (std::size_t i = 0; i < frame.payload.size(); ++i) {
            frame.payload[i] = static_cast<char>(frame.payload[i] ^ key[i % 4]);
        }
    }
    co_return frame;
}

// Skips the first line, compares names without regard to case and returns the first match,
// trimmed. `lower_name` must already be in lower case, since only the name from `head` is
// converted.
std::optional<std::string> header(std::string_view head, std::string_view lower_name) {
    std::size_t start = head.find("\r\n");
    while (start != std::string_view::npos && start + 2 < head.size()) {
        start += 2;
        std::size_t end = head.find("\r\n", start);
        std::string_view line = head.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            std::string name(line.substr(0, colon));
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            if (name == lower_name) {
                std::string_view value = line.substr(colon + 1);
                while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
                while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
                return std::string(value);
            }
        }
        // `end` is the next line break, or `npos` after the last line, which ends the loop.
        start = end;
    }
    return std::nullopt;
}

}  // namespace stub_agent::websocket
