/*
 * Runs real system programs through the spawn functions and checks what reaches the child, what it
 * inherits and what comes back. Tests that need the child itself call start and then poll it with
 * wait_for, which gives up at a deadline. The others use capture_output, which runs a program,
 * reads its output and enforces a time limit in one call. One test changes SET_FORCE_SHM and the
 * environment, both shared by the whole process, and resets them at its end.
 */
#include "base/spawn.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Polls a child until it ends or `limit` passes.
std::optional<spawn::ExitStatus> wait_for(spawn::Child& child, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        std::error_code error;
        // No status and no error means the child is still running, so the loop sleeps and asks
        // again.
        auto status = child.try_wait(error);
        EXPECT_FALSE(error) << error.message();
        if (status) return status;
        std::this_thread::sleep_for(10ms);
    }
    // The child is left running on a timeout; ending it is up to the caller.
    return std::nullopt;
}

spawn::Command shell(std::string script) {
    spawn::Command command;
    command.argv = {"/bin/sh", "-c", std::move(script)};
    return command;
}

}  // namespace

TEST(Spawn, PassesArgumentsLiterallyWithoutAShell) {
    spawn::Command command;
    // A shell would expand $HOME and the star and run the second echo; echo itself just joins its
    // arguments with one space.
    command.argv = {"/bin/echo", "$HOME; echo injected", "*"};
    EXPECT_EQ(spawn::capture_output(command, 5s), "$HOME; echo injected *\n");
}

TEST(Spawn, FindsProgramsOnThePathOnlyWhenAsked) {
    spawn::Command command;
    command.argv = {"echo", "hello"};
    command.search_path = true;
    EXPECT_EQ(spawn::capture_output(command, 5s), "hello\n");

    command.search_path = false;
    std::error_code error;
    EXPECT_FALSE(spawn::start(command, error).has_value());
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

TEST(Spawn, ReportsAProgramThatCannotBeExecuted) {
    spawn::Command command;
    command.argv = {"/nonexistent/program"};
    std::error_code error;
    EXPECT_FALSE(spawn::start(command, error).has_value());
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

TEST(Spawn, KeepsOnlyTheStandardStreamsInTheChild) {
    // A descriptor some library opened without close-on-exec.
    int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    // dup2 does not copy the close-on-exec flag, so descriptor 57 would survive an ordinary exec,
    // and its fixed number lets the script look for it.
    ASSERT_GE(::dup2(leaked, 57), 0);
    ::close(leaked);
    auto out = spawn::capture_output(shell("test -e /proc/self/fd/57 && echo leaked || echo clean"), 5s);
    ::close(57);
    EXPECT_EQ(out, "clean\n");
}

TEST(Spawn, ParentEndsOfPipesAreCloseOnExec) {
    spawn::Command command;
    command.argv = {"/bin/cat"};
    command.input = spawn::Stream::Pipe;
    command.output = spawn::Stream::Pipe;
    std::error_code error;
    auto child = spawn::start(command, error);
    ASSERT_TRUE(child) << error.message();
    EXPECT_TRUE(::fcntl(child->input.get(), F_GETFD) & FD_CLOEXEC);
    EXPECT_TRUE(::fcntl(child->output.get(), F_GETFD) & FD_CLOEXEC);
    // cat ends at end of file, which it sees once the last write end of its input is closed.
    child->input.reset();
    EXPECT_TRUE(wait_for(*child, 5s));
}

TEST(Spawn, ALaterChildDoesNotKeepAnEarlierChildsInputOpen) {
    spawn::Command reader;
    reader.argv = {"/bin/cat"};
    reader.input = spawn::Stream::Pipe;
    reader.output = spawn::Stream::Null;
    std::error_code error;
    auto first = spawn::start(reader, error);
    ASSERT_TRUE(first) << error.message();

    spawn::Command sleeper;
    // Sleeping 30 seconds, it outlives the 5-second wait, so an inherited copy of the first
    // child's input would keep cat from seeing end of file.
    sleeper.argv = {"/bin/sleep", "30"};
    auto second = spawn::start(sleeper, error);
    ASSERT_TRUE(second) << error.message();

    first->input.reset();
    auto status = wait_for(*first, 5s);
    // The sleeper is killed and reaped before the assertion, because a failed ASSERT leaves the
    // test at once.
    second->kill(SIGKILL);
    second->wait(error);
    ASSERT_TRUE(status) << "the second child still holds the first one's input";
    EXPECT_TRUE(status->exited());
    EXPECT_EQ(status->code(), 0);
}

TEST(Spawn, RemovesTheWebViewVariableOnlyWhenThisProcessSetIt) {
    struct Case {
        bool set_by_us;
        bool child_sees_it;
    };
    constexpr Case cases[]{{true, false}, {false, true}};
    ::setenv("WEBKIT_DMABUF_RENDERER_FORCE_SHM", "1", 1);
    ::setenv("OVRA_SPAWN_TEST_KEEP", "kept", 1);
    spawn::Command command;
    command.argv = {"/usr/bin/env"};
    for (auto [set_by_us, child_sees_it] : cases) {
        SET_FORCE_SHM = set_by_us;
        auto out = spawn::capture_output(command, 5s);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->find("WEBKIT_DMABUF_RENDERER_FORCE_SHM=") != std::string::npos, child_sees_it) << set_by_us;
        EXPECT_NE(out->find("OVRA_SPAWN_TEST_KEEP=kept"), std::string::npos);
    }
    SET_FORCE_SHM = false;
    ::unsetenv("WEBKIT_DMABUF_RENDERER_FORCE_SHM");
    ::unsetenv("OVRA_SPAWN_TEST_KEEP");
}

TEST(Spawn, CapturesOutputLargerThanAPipeHolds) {
    spawn::Command command;
    // A pipe holds 65536 bytes by default on Linux, so head blocks unless its output is read while
    // it runs.
    command.argv = {"/usr/bin/head", "-c", "1000000", "/dev/zero"};
    auto out = spawn::capture_output(command, 5s);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->size(), 1000000u);
}

TEST(Spawn, CaptureIgnoresTheExitStatus) {
    EXPECT_EQ(spawn::capture_output(shell("echo ok; exit 3"), 5s), "ok\n");
}

TEST(Spawn, CaptureGivesNothingWhenTheProgramOutlivesTheDeadline) {
    auto started = std::chrono::steady_clock::now();
    // It prints at once, but has not ended in time: that counts as nothing.
    EXPECT_EQ(spawn::capture_output(shell("echo early; exec sleep 10"), 300ms), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

TEST(Spawn, RemembersTheExitStatusOnceReaped) {
    std::error_code error;
    auto child = spawn::start(shell("exit 7"), error);
    ASSERT_TRUE(child);
    auto first = wait_for(*child, 5s);
    ASSERT_TRUE(first);
    // The first wait reaped the child and the kernel has forgotten it, so this status must come
    // from the Child object.
    auto again = child->try_wait(error);
    EXPECT_FALSE(error);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->code(), 7);
}
