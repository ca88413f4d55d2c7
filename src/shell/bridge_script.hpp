#pragma once
#include <string_view>

namespace shell {

// The page bridge, injected into the top frame of app-origin pages at document start:
// defines the frozen `window.__OVRA_IPC__` with `invoke` and `listen`. Calls travel to the
// shell as POST requests to the IPC scheme, so the shell can see the caller's origin.
extern const std::string_view BRIDGE_SCRIPT;

}  // namespace shell
