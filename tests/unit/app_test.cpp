// Start-up decisions that need no window: the renderer setting, the "--toggle" match and
// the compositor's answer about the active workspace.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/app.hpp"
#include "base/spawn.hpp"

namespace {

// One row gives both variables before the call and the state wanted after it. A null
// expected_force means the forcing variable must still be unset afterwards, while "" means it must
// still be set and empty.
struct RendererCase {
    const char* disable;  // WEBKIT_DISABLE_DMABUF_RENDERER, null for unset
    const char* force;    // WEBKIT_DMABUF_RENDERER_FORCE_SHM, null for unset
    const char* expected_force;
    bool expected_flag;
};

// The setting is applied only when the forcing variable is unset and the disable variable is
// either unset or exactly "0". An empty string or "00" therefore counts as disabled, and a forcing
// value that is already set is left as it was.
TEST(Startup, RendererSettingFollowsItsTable) {
    const RendererCase cases[] = {
        {nullptr, nullptr, "1", true},
        {"0", nullptr, "1", true},
        {"1", nullptr, nullptr, false},
        {"", nullptr, nullptr, false},
        {"00", nullptr, nullptr, false},
        {nullptr, "", "", false},   // set, even empty, counts as set
        {"0", "0", "0", false},
    };
    for (const auto& c : cases) {
        c.disable ? setenv("WEBKIT_DISABLE_DMABUF_RENDERER", c.disable, 1) : unsetenv("WEBKIT_DISABLE_DMABUF_RENDERER");
        c.force ? setenv("WEBKIT_DMABUF_RENDERER_FORCE_SHM", c.force, 1) : unsetenv("WEBKIT_DMABUF_RENDERER_FORCE_SHM");
        // The flag outlives the call, so it is cleared for each row. Otherwise the true from the
        // first two rows could still be there when a later row expects false.
        SET_FORCE_SHM = false;
        bool set = app::apply_renderer_setting();
        const char* force = std::getenv("WEBKIT_DMABUF_RENDERER_FORCE_SHM");
        SCOPED_TRACE(std::string(c.disable ? c.disable : "(unset)") + " / " + (c.force ? c.force : "(unset)"));
        EXPECT_EQ(set, c.expected_flag);
        EXPECT_EQ(SET_FORCE_SHM.load(), c.expected_flag);
        if (c.expected_force) {
            ASSERT_NE(force, nullptr);
            EXPECT_STREQ(force, c.expected_force);
        } else {
            EXPECT_EQ(force, nullptr);
        }
    }
}

// The first argument is taken as the program path and skipped, so a lone "--toggle" does not
// match. The rest are compared whole and with case, without trimming or splitting at "=".
TEST(Startup, ToggleIsAnExactArgumentAfterTheProgramPath) {
    using Args = std::vector<std::string>;
    EXPECT_TRUE(app::wants_toggle(Args{"ovra-desktop", "--toggle"}));
    EXPECT_TRUE(app::wants_toggle(Args{"ovra-desktop", "x", "--toggle"}));
    EXPECT_FALSE(app::wants_toggle(Args{"--toggle"}));
    EXPECT_FALSE(app::wants_toggle(Args{"--toggle", "--Toggle"}));
    EXPECT_FALSE(app::wants_toggle(Args{"ovra-desktop", "--toggle=1"}));
    EXPECT_FALSE(app::wants_toggle(Args{"ovra-desktop", "--TOGGLE"}));
    EXPECT_FALSE(app::wants_toggle(Args{"ovra-desktop", " --toggle"}));
}

// The answer has three states: true, false, and no value when a reply is absent or is not JSON.
// Valid JSON of the wrong shape is a plain false, as with a client list that is an object or a pid
// given as the string "4242".
TEST(Startup, ActiveWorkspaceNeedsThisPidOnTheActiveWorkspace) {
    const std::int64_t pid = 4242;
    auto ask = [&](std::optional<std::string> clients, std::optional<std::string> active) {
        return app::on_active_workspace(clients, active, pid);
    };
    EXPECT_EQ(ask(R"([{"pid":4242,"workspace":{"id":3}}])", R"({"id":3})"), true);
    EXPECT_EQ(ask(R"([{"pid":1,"workspace":{"id":3}},{"pid":4242,"workspace":{"id":3}}])", R"({"id":3})"), true);
    EXPECT_EQ(ask(R"([{"pid":4242,"workspace":{"id":2}}])", R"({"id":3})"), false);
    EXPECT_EQ(ask(R"([{"pid":"4242","workspace":{"id":3}}])", R"({"id":3})"), false);
    EXPECT_EQ(ask(R"([{"pid":4242,"workspace":{"id":3}}])", R"({"id":"3"})"), false);
    EXPECT_EQ(ask(R"({"pid":4242})", R"({"id":3})"), false);
    EXPECT_EQ(ask(std::nullopt, R"({"id":3})"), std::nullopt);
    EXPECT_EQ(ask(R"([])", "not json"), std::nullopt);
}

}  // namespace
