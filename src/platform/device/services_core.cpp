/*
 * Accepts or rejects an environment name on the main thread's queue, so the caller hears the
 * result through its callback.
 */
#include "platform/device/services_core.h"

#include "platform/engine/engine.h"

namespace tq::device {

namespace {
bool validEnvironment(const std::string& name) {
    if (name.empty() || name.size() > 30) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return false;
    return true;
}
}  // namespace

void DesktopServicesCore::initialize(const InitializationOptions& options, ServicesDone done) {
    const std::string env = options.environmentName;
    // The name is copied because options may be gone when this runs. The object itself must still
    // exist by then.
    engine_.mainThread().post([this, env, done = std::move(done)] {
        // A rejected name leaves the environment of an earlier success in place.
        if (!validEnvironment(env)) {
            if (done) done("environment name \"" + env + "\" is not 1 to 30 of a-z, 0-9, - and _");
            return;
        }
        environment_ = env;
        engine_.log().info("online services started under \"" + env + "\"");
        if (done) done(std::nullopt);
    });
}

}  // namespace tq::device
