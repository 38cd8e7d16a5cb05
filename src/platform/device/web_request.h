#pragma once
// A plain GET over libcurl's multi interface, moved on by poll() once a
// frame: nothing here ever waits on the network. The body is discarded; a
// transport failure or an HTTP status of 400 or more is an error. Only
// http and https addresses are fetched, redirects included, and at most
// kMaxRedirects of those (one more is an error). No time-out is
// set beyond libcurl's own (a server that never answers leaves the request
// pending); destroying the request removes it cleanly at any point.
// Main thread only.

#include <memory>
#include <string>

namespace tq::device {

class WebGet {
  public:
    static constexpr int kMaxRedirects = 3;

    explicit WebGet(std::string url);
    ~WebGet();
    WebGet(const WebGet&) = delete;
    WebGet& operator=(const WebGet&) = delete;

    // Moves the transfer on without blocking; true once it has finished.
    bool poll();
    bool done() const { return done_; }
    // Empty after a success; the failure's words otherwise.
    const std::string& error() const { return error_; }
    long status() const { return status_; }
    const std::string& url() const { return url_; }

  private:
    struct Handles;
    std::unique_ptr<Handles> h_;
    std::string url_;
    std::string error_;
    long status_ = 0;
    bool done_ = false;
};

}  // namespace tq::device
