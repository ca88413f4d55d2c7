// Which pages the window lets use the microphone: the app's own origin, and nothing
// that merely looks like it.
#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "shell/capture_permission.hpp"

TEST(CapturePermission, AllowsOnlyTheAppsOwnOrigin) {
    constexpr std::pair<std::string_view, bool> cases[]{
        {"ovra://localhost", true},
        {"ovra://localhost/", true},
        {"ovra://localhost/index.html", true},
        {"ovra://localhost/index.html?tab=1#top", true},
        {"ovra://localhost.example/index.html", false},
        {"ovra://localhost:8080/index.html", false},
        {"ovra://localhost@evil/index.html", false},
        {"ovra://localhos/", false},
        {"ovra-canvas://k1.v1.6869/index.html", false},
        {"http://localhost/", false},
        {"https://ovra.app/", false},
        {"about:blank", false},
        {"", false},
    };
    for (auto [uri, allowed] : cases) EXPECT_EQ(capture_permission::allowed_for(uri), allowed) << uri;
}
