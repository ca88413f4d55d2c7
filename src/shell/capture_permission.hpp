#pragma once

#include <string_view>

namespace capture_permission {

// Whether the page at `page_uri` (the web view's top-level document) may use the
// microphone: only the app's own pages, served from exactly "ovra://localhost", may.
// Canvas pages, other schemes, other hosts, explicit ports and anything that does not
// parse are refused, so a look-alike address never passes.
bool allowed_for(std::string_view page_uri);

}  // namespace capture_permission
