#pragma once
// The content security policy a canvas page is served under. Pages are sandboxed and may
// load only their own files, unless the user granted them network access: then the
// granted origins (or "https:" for the open grant) join the fetch directives, and the
// loopback proxy enforces the same grant on the actual connections.
//
// Pure and thread-safe; kept apart from the scheme handler so it builds without GTK.
#include "base/artifact.hpp"
#include "base/json.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace canvas_scheme {

// The policy of a page without a usable grant, and of every error reply.
inline constexpr std::string_view BASE_POLICY =
    "sandbox allow-scripts allow-forms allow-same-origin; default-src 'self' data: blob:; "
    "script-src 'self' 'unsafe-inline' 'unsafe-eval'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; font-src 'self' data:; media-src 'self' data: blob:; "
    "connect-src 'self'; form-action 'none'; base-uri 'none'; frame-src 'none'";

// The Content-Security-Policy value of the artifact's page.
std::string csp_for(ArtifactRef artifact);

}  // namespace canvas_scheme
