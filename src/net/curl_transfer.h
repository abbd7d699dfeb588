#pragma once

#include <curl/curl.h>

#include <atomic>

namespace spotmira {

// Runs one prepared easy handle to its end, as curl_easy_perform does, but looks at
// `cancelled` at least every 100 ms, so a close never waits for a silent server. A
// cancelled transfer ends with CURLE_ABORTED_BY_CALLBACK.
CURLcode performCancellable(CURL *curl, const std::atomic_bool *cancelled);

} // namespace spotmira
