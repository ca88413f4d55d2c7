// One line from the agent through the link's own handler: events update the shared state,
// replies find their waiting requests. Whatever the line, each waiter is completed at most
// once, and only with an object carrying its own id or with the refusal of a lost link.
#include "app/edge.hpp"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

class Counting final : public edge::Waiter {
public:
    explicit Counting(std::uint64_t id) : id_(id) {}
    void complete(json reply) override {
        if (++completions_ > 1 || !reply.is_object()) std::abort();
        // Its own reply, or the refusal the end of the connection gives every waiter.
        auto id = reply.find("id");
        if (id == reply.end()) {
            if (reply != edge::refusal("The agent disconnected.")) std::abort();
        } else if (!id->is_number_integer() || id->get<std::uint64_t>() != id_) {
            std::abort();
        }
    }

private:
    std::uint64_t id_;
    int completions_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view line(reinterpret_cast<const char*>(data), size);
    auto shared = std::make_shared<edge::Shared>();
    std::vector<std::shared_ptr<Counting>> waiters;
    for (std::uint64_t id = 0; id < 4; ++id) {
        waiters.push_back(std::make_shared<Counting>(id));
        shared->pending.emplace(id, waiters.back());
    }
    int events = 0;
    edge::EventCallback on_event = [&](json event, std::string_view text) {
        if (!event.is_object() || !event.contains("event") || text != line) std::abort();
        ++events;
    };
    // The same line twice: a reply settles its request once, an event is applied again.
    edge::handle_line(line, *shared, on_event);
    edge::handle_line(line, *shared, on_event);
    if (events != 0 && events != 2) std::abort();
    edge::EdgeClient client(shared, {});
    (void)client.approvals();
    (void)client.session();
    (void)client.artifact();
    shared->disconnect();
    return 0;
}
