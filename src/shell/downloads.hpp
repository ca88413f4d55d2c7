#pragma once
// Downloads the page starts (a file, a deliverable) land in the person's download folder.
#include <webkit2/webkit2.h>

namespace shell {

// Saves every download of `context` into the download folder under its suggested name,
// never over a file that is there and never opening it afterwards. Main thread only.
void save_downloads(WebKitWebContext* context);

}  // namespace shell
