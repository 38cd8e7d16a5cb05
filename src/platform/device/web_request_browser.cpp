#include <emscripten/fetch.h>

#include <cstring>

#include "platform/device/url_opener.h"
#include "platform/device/web_request.h"

// The browser's fetch: the request runs in the page and its answer arrives
// between frames; poll() only reads what has arrived.

namespace tq::device {

namespace {
struct Answer {
    bool finished = false;
    unsigned short status = 0;
    std::string error;
};

void onEnd(emscripten_fetch_t* f) {
    auto* h = static_cast<Answer*>(f->userData);
    if (!h) return;  // the request was dropped first
    h->finished = true;
    h->status = f->status;
    // Status 0 is the browser's word for a failure it will not detail (no
    // network, a refused address, a cross-origin answer it hides).
    if (f->status == 0)
        h->error = "the browser could not fetch it (offline, or the address refused)";
    else if (f->status >= 400)
        h->error = "HTTP " + std::to_string(f->status);
}
}  // namespace

struct WebGet::Handles {
    emscripten_fetch_t* fetch = nullptr;
    Answer answer;
};

WebGet::WebGet(std::string url) : h_(std::make_unique<Handles>()), url_(std::move(url)) {
    if (!isOpenableUrl(url_)) {
        done_ = true;
        error_ = "only http and https addresses are fetched";
        return;
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.onsuccess = onEnd;
    attr.onerror = onEnd;
    attr.userData = &h_->answer;
    h_->fetch = emscripten_fetch(&attr, url_.c_str());
    if (!h_->fetch) {
        done_ = true;
        error_ = "the web request could not be set up";
    }
}

WebGet::~WebGet() {
    if (h_ && h_->fetch) {
        h_->fetch->userData = nullptr;
        emscripten_fetch_close(h_->fetch);
    }
}

bool WebGet::poll() {
    if (done_) return true;
    if (!h_->answer.finished) return false;
    done_ = true;
    status_ = h_->answer.status;
    error_ = h_->answer.error;
    return true;
}

}  // namespace tq::device
