#include "services/initialize_services.h"

#include <memory>

#include "platform/device/services_core.h"
#include "platform/engine/engine.h"

namespace tq {

Sequence InitializeServices::StartServices() {
    auto* core = engine().service<device::ServicesCore>();
    if (!core) co_return;
    // 1. Options under our environment.
    device::InitializationOptions options;
    options.SetEnvironmentName(environment);
    // 2. Initialise and wait without blocking the frame.
    auto finished = std::make_shared<bool>(false);
    core->initialize(options, [finished](std::optional<std::string>) {
        // 3. Any failure is dropped: nothing logged, nothing retried.
        *finished = true;
    });
    // The frame keeps `finished`; the awaited lambda holds only a plain
    // pointer, as closures with owning captures inside a co_await are torn
    // down twice by this compiler.
    const bool* ready = finished.get();
    co_await until([ready] { return *ready; });
}

}  // namespace tq
