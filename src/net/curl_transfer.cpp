/*
 * Runs a curl transfer directly or, when given a cancel flag, through a temporary multi handle
 * whose loop tests the flag between steps.
 */
#include "net/curl_transfer.h"

namespace spotmira {

CURLcode performCancellable(CURL *curl, const std::atomic_bool *cancelled)
{
    if (!cancelled)
        return curl_easy_perform(curl);
    CURLM *multi = curl_multi_init();
    if (!multi)
        return CURLE_OUT_OF_MEMORY;
    curl_multi_add_handle(multi, curl);
    CURLcode result = CURLE_OK;
    int running = 1;
    while (running > 0) {
        if (cancelled->load()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running > 0 && curl_multi_poll(multi, nullptr, 0, 100, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
    }
    if (running == 0) {
        int left = 0;
        // curl_multi_perform() reports only the multi handle's own errors; the transfer's result
        // arrives in its DONE message.
        while (CURLMsg *message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == curl)
                result = message->data.result;
        }
    }
    // Detached before the multi handle is destroyed; the easy handle remains the caller's to reuse
    // or free.
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    return result;
}

} // namespace spotmira
