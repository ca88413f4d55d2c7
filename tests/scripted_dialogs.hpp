#pragma once
// A stand-in for the person in tests of code that asks native questions: each question
// waits until the test answers it, so a test can hold a question open while it tries
// something else. Test binaries only; the program itself never answers for the person.
#include <asio.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/concurrent_channel.hpp>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/dialogs.hpp"

namespace test_support {

class ScriptedDialogs : public Dialogs {
public:
    explicit ScriptedDialogs(asio::any_io_executor executor) : answers_(executor, 16), folders_(executor, 16) {}

    asio::awaitable<bool> confirm(MessageQuestion question) override {
        {
            std::lock_guard lock(mutex_);
            asked_.push_back(std::move(question));
        }
        auto [error, yes] = co_await answers_.async_receive(asio::experimental::as_tuple(asio::use_awaitable));
        co_return !error && yes;
    }
    asio::awaitable<void> tell(std::string, std::string, std::string) override { co_return; }
    // Waits for `choose_folder`; nothing unless the test gave a folder.
    asio::awaitable<std::optional<std::filesystem::path>> pick_folder(std::string title, std::string) override {
        {
            std::lock_guard lock(mutex_);
            folder_titles_.push_back(std::move(title));
        }
        auto [error, folder] = co_await folders_.async_receive(asio::experimental::as_tuple(asio::use_awaitable));
        if (error || folder.empty()) co_return std::nullopt;
        co_return std::filesystem::path(folder);
    }

    void answer(bool yes) { answers_.try_send(asio::error_code{}, yes); }
    // Answers the open folder chooser; the empty text cancels it.
    void choose_folder(std::string folder) { folders_.try_send(asio::error_code{}, std::move(folder)); }
    std::vector<std::string> folder_titles() const {
        std::lock_guard lock(mutex_);
        return folder_titles_;
    }
    std::vector<MessageQuestion> asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }
    std::size_t asked_count() const { return asked().size(); }

private:
    asio::experimental::concurrent_channel<void(asio::error_code, bool)> answers_;
    asio::experimental::concurrent_channel<void(asio::error_code, std::string)> folders_;
    std::vector<std::string> folder_titles_;
    mutable std::mutex mutex_;
    std::vector<MessageQuestion> asked_;
};

}  // namespace test_support
