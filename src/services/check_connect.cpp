#include "services/check_connect.h"

#include "platform/device/web_request.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace tq {

bool checkConnect::connectionStatus = false;

checkConnect::checkConnect() = default;
checkConnect::~checkConnect() = default;

void checkConnect::onDestroy() { request_.reset(); }

Sequence checkConnect::Probe() {
    // 1. GET the probe address.
    request_ = std::make_unique<device::WebGet>(url);
    // 2. Polled once a frame until it has finished.
    co_await until([this] { return request_->poll(); });
    // 3. Any error reads as offline.
    connectionStatus = request_->error().empty();
    engine().log().info(connectionStatus
                            ? "connectivity probe: online (HTTP " +
                                  std::to_string(request_->status()) + ")"
                            : "connectivity probe: offline (" + request_->error() + ")");
    request_.reset();
}

}  // namespace tq
