#pragma once
// The online-services core: initialised once, asynchronously, under a named
// environment. The completion runs on the main thread, with an error text
// when the initialisation failed.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tq {
class Engine;
}

namespace tq::device {

struct InitializationOptions {
    std::string environmentName;
    InitializationOptions& SetEnvironmentName(std::string name) {
        environmentName = std::move(name);
        return *this;
    }
};

using ServicesDone = std::function<void(std::optional<std::string> error)>;

class ServicesCore {
  public:
    virtual ~ServicesCore() = default;
    virtual void initialize(const InitializationOptions& options, ServicesDone done) = 0;
};

// Desktop: no account to reach; checks the environment name (1 to 30 of
// a-z, 0-9, '-' and '_') and answers in the next frame.
class DesktopServicesCore : public ServicesCore {
  public:
    explicit DesktopServicesCore(Engine& engine) : engine_(engine) {}
    void initialize(const InitializationOptions& options, ServicesDone done) override;
    // The environment of the last successful initialisation; empty before.
    const std::string& environment() const { return environment_; }

  private:
    Engine& engine_;
    std::string environment_;
};

// Test double: keeps the requests; the test answers them.
class ScriptedServicesCore : public ServicesCore {
  public:
    void initialize(const InitializationOptions& options, ServicesDone done) override {
        requests.push_back({options, std::move(done)});
    }
    struct Request {
        InitializationOptions options;
        ServicesDone done;
    };
    std::vector<Request> requests;
};

}  // namespace tq::device
