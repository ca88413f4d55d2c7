// A request head as the web view would send it to the loopback proxy: parsed, and when
// accepted, rewritten for the upstream server.
#include "canvas/canvas_head.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view head(reinterpret_cast<const char*>(data), size);
    auto target = canvas_proxy::parse_head(head);
    (void)canvas_proxy::utf8_lossy(head);
    if (!target) return 0;
    if (target->port == 0 || target->host.empty()) std::abort();
    if (target->tls) return 0;
    bool upgrade = canvas_proxy::is_upgrade(head);
    std::string rewritten = canvas_proxy::forwarded(head, target->line, upgrade);
    if (!rewritten.starts_with(target->line)) std::abort();
    // What goes upstream is one head: nothing after its end.
    if (rewritten.find("\r\n\r\n") != rewritten.size() - 4) std::abort();
    return 0;
}
