#pragma once
// A consent command against the stand-in agent on a real socket, with a scripted person
// answering its questions. Shared by the tests of the consent commands.
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <future>
#include <thread>

#include "app/edge.hpp"
#include "base/runtime.hpp"
#include "scripted_dialogs.hpp"
#include "stub_agent.hpp"

namespace test_support {

template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

class ConsentFixture : public ::testing::Test {
protected:
    void SetUp() override {
        client = edge::EdgeClient::start(
            runtime.executor(), agent.socket_path(), [](json, std::string_view) {}, [](bool) {});
        ASSERT_TRUE(eventually([&] { return client->is_connected(); }));
    }

    // Starts a command's task; `ready` waits for its answer.
    template <typename Task>
    std::future<json> start(Task task) {
        return asio::co_spawn(runtime.executor(), std::move(task), asio::use_future);
    }

    static json ready(std::future<json>& reply, std::chrono::seconds limit = std::chrono::seconds(10)) {
        if (reply.wait_for(limit) != std::future_status::ready) return "no reply";
        return reply.get();
    }

    // The requests the agent received for `op`, without "id" and "op".
    std::vector<json> sent(std::string_view op) {
        std::vector<json> out;
        for (json request : agent.requests(op)) {
            request.erase("id");
            request.erase("op");
            out.push_back(std::move(request));
        }
        return out;
    }

    // Pushes an event and waits until the link has taken it in.
    template <typename Check>
    void push_and_wait(const json& event, Check taken) {
        agent.push(event);
        ASSERT_TRUE(eventually(taken)) << event.dump();
    }

    StubAgent agent;
    Runtime runtime{2, 1};
    std::shared_ptr<edge::EdgeClient> client;
    ScriptedDialogs dialogs{runtime.executor()};
};

}  // namespace test_support
