/*
 * Runs one HTTP GET on a private curl multi handle. The constructor configures the transfer and
 * queues it; poll() moves it on and, when curl reports the end, stores the status, the error text
 * and the finished flag. A failed setup raises the same flag at once, so a caller meets it through
 * poll() like a failed transfer.
 */
#include "platform/device/web_request.h"

#include <curl/curl.h>

#include <mutex>

namespace tq::device {

namespace {
std::once_flag gCurlOnce;

// Reporting the full size tells curl the data was taken; a smaller count would abort the transfer
// as a write error.
std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }
}  // namespace

struct WebGet::Handles {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    char errors[CURL_ERROR_SIZE] = {};
};

WebGet::WebGet(std::string url) : h_(std::make_unique<Handles>()), url_(std::move(url)) {
    std::call_once(gCurlOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    h_->multi = curl_multi_init();
    h_->easy = curl_easy_init();
    if (!h_->multi || !h_->easy) {
        done_ = true;
        error_ = "the web request could not be set up";
        return;
    }
    CURL* e = h_->easy;
    curl_easy_setopt(e, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, discard);
    // curl keeps this pointer and writes to it during later polls, so the buffer lives in Handles
    // beside the easy handle.
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, h_->errors);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    // A redirect loop ends as an error instead of asking for ever.
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_USERAGENT, "TimberlineQuarry");
    if (curl_multi_add_handle(h_->multi, e) != CURLM_OK) {
        done_ = true;
        error_ = "the web request could not be started";
    }
}

WebGet::~WebGet() {
    // libcurl wants the easy handle out of the multi before either is cleaned up. Either may be
    // null after a failed setup.
    if (h_->multi && h_->easy) curl_multi_remove_handle(h_->multi, h_->easy);
    if (h_->easy) curl_easy_cleanup(h_->easy);
    if (h_->multi) curl_multi_cleanup(h_->multi);
}

bool WebGet::poll() {
    if (done_) return true;
    int running = 0;
    if (CURLMcode m = curl_multi_perform(h_->multi, &running); m != CURLM_OK) {
        done_ = true;
        error_ = curl_multi_strerror(m);
        return true;
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(h_->multi, &left)) {
        if (msg->msg != CURLMSG_DONE || msg->easy_handle != h_->easy) continue;
        done_ = true;
        const CURLcode result = msg->data.result;
        // A 404 is a successful transfer to curl, so the status is judged apart from the result.
        curl_easy_getinfo(h_->easy, CURLINFO_RESPONSE_CODE, &status_);
        if (result != CURLE_OK)
            error_ = h_->errors[0] ? std::string(h_->errors) : curl_easy_strerror(result);
        else if (status_ >= 400)
            error_ = "HTTP " + std::to_string(status_);
    }
    return done_;
}

}  // namespace tq::device
