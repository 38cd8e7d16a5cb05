/*
 * The constructor binds a loopback socket and starts a thread that accepts, reads and replies to
 * connections one after another, while the test's own thread uses the URL, the counter and the
 * wait. The two sides share atomics for stopping and counting, and a flag under a mutex for the
 * hang-up. The thread blocks only in short polls, so destruction can end it at any point of a
 * connection.
 */
#pragma once
// A one-connection-at-a-time HTTP server on 127.0.0.1 for probe tests: it
// answers every request with a fixed status, or redirects a number of times
// (each to the next path, or for ever) before it does, or reads the request
// and never answers. refusingPort() gives a port where nothing listens.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace tq::testing {

class LoopbackServer {
  public:
    enum class Mode { Answer, Hang };
    static constexpr int kForever = -1;

    // The redirect count covers the server's whole life, not each client: with 2, the first two
    // requests get 302 to /hop1 and /hop2, and every later one gets the status.
    explicit LoopbackServer(Mode mode, int status = 204, int redirects = 0)
        : mode_(mode), status_(status), redirects_(redirects) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // The zeroed address leaves the port at 0, so the system picks a free one; getsockname
        // then reads it back for url().
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 8);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Started last, once the socket and port are set, since the thread uses the socket without
        // a lock.
        thread_ = std::thread([this] { run(); });
    }
    // The join comes before the close, so the thread never polls a closed descriptor.
    ~LoopbackServer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }

    std::string url(const std::string& path = "/generate_204") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int requests() const { return requests_; }
    // Hang mode: true once the client closed its end (or `seconds` passed).
    bool waitForHangUp(double seconds) {
        std::unique_lock lock(mutex_);
        // A hang-up that came before the call returns true at once; running out of time returns
        // false.
        return cv_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return hungUp_; });
    }

    static int refusingPort() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(fd);  // bound once, never listened on: connections are refused
        return ntohs(a.sin_port);
    }

  private:
    bool readable(int fd, int ms) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }
    void run() {
        while (!stop_) {
            if (!readable(fd_, 20)) continue;
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            std::string req;
            char buf[1024];
            // The blank line ending the headers may arrive split over two reads, so the whole text
            // so far is searched.
            while (req.find("\r\n\r\n") == std::string::npos && !stop_) {
                if (!readable(c, 20)) continue;
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                req.append(buf, static_cast<std::size_t>(n));
            }
            // The old value picks the reply, so the first request is number 0.
            const int n = requests_++;
            if (mode_ == Mode::Answer && (redirects_ == kForever || n < redirects_)) {
                const std::string res = "HTTP/1.1 302 Found\r\nLocation: /hop" +
                                        std::to_string(n + 1) +
                                        "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                ::send(c, res.data(), res.size(), MSG_NOSIGNAL);
            } else if (mode_ == Mode::Answer) {
                const std::string body = "hello";
                const std::string res = "HTTP/1.1 " + std::to_string(status_) +
                                        " Status\r\nContent-Length: " + std::to_string(body.size()) +
                                        "\r\nConnection: close\r\n\r\n" + body;
                ::send(c, res.data(), res.size(), MSG_NOSIGNAL);
            } else {
                // Never answer; notice when the client gives up.
                while (!stop_) {
                    if (!readable(c, 20)) continue;
                    if (::recv(c, buf, sizeof buf, 0) <= 0) break;
                }
                std::lock_guard lock(mutex_);
                // Leaving the loop because the server is stopping does not count as the client's
                // hang-up.
                hungUp_ = !stop_;
                cv_.notify_all();
            }
            ::close(c);
        }
    }

    Mode mode_;
    int status_;
    int redirects_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::mutex mutex_;
    std::condition_variable cv_;
    bool hungUp_ = false;
    std::thread thread_;
};

}  // namespace tq::testing
