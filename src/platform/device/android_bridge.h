#pragma once
// The steps through which the game asks Android's package manager whether an
// app is installed, as an Android backend implements them over the engine's
// bridge to Java objects. The desktop answers from a list of package names.

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tq::device {

class AndroidObject {
  public:
    virtual ~AndroidObject() = default;
};

// Step 3's answer: the launch intent, or none, or the failure it raised.
struct LaunchIntent {
    std::shared_ptr<AndroidObject> intent;
    std::string error;  // non-empty: the call raised
};

class AndroidBridge {
  public:
    virtual ~AndroidBridge() = default;
    // 1. The engine's Android player class's static field with the current activity.
    virtual std::shared_ptr<AndroidObject> currentActivity() = 0;
    // 2. activity.getPackageManager()
    virtual std::shared_ptr<AndroidObject> getPackageManager(AndroidObject& activity) = 0;
    // 3. packageManager.getLaunchIntentForPackage(bundleId)
    virtual LaunchIntent getLaunchIntentForPackage(AndroidObject& packageManager,
                                                   const std::string& bundleId) = 0;
};

// Desktop and tests: the installed apps are the names given; names in
// `failing` raise at step 3.
class PackageListBridge : public AndroidBridge {
  public:
    explicit PackageListBridge(std::vector<std::string> installed = {},
                               std::vector<std::string> failing = {})
        : installed_(installed.begin(), installed.end()), failing_(failing.begin(), failing.end()) {}

    std::shared_ptr<AndroidObject> currentActivity() override {
        ++calls;
        return std::make_shared<AndroidObject>();
    }
    std::shared_ptr<AndroidObject> getPackageManager(AndroidObject&) override {
        ++calls;
        return std::make_shared<AndroidObject>();
    }
    LaunchIntent getLaunchIntentForPackage(AndroidObject&, const std::string& bundleId) override {
        ++calls;
        asked.push_back(bundleId);
        if (failing_.count(bundleId)) return {nullptr, "java.lang.SecurityException"};
        if (installed_.count(bundleId)) return {std::make_shared<AndroidObject>(), {}};
        return {};
    }
    void setInstalled(std::vector<std::string> names) { installed_ = {names.begin(), names.end()}; }

    int calls = 0;
    std::vector<std::string> asked;

  private:
    std::set<std::string> installed_;
    std::set<std::string> failing_;
};

}  // namespace tq::device
