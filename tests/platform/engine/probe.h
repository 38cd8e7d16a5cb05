#pragma once
// A component that writes every lifecycle call it receives into a journal.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace tq::test {

using Journal = std::vector<std::string>;

class Probe : public Component {
  public:
    Probe(Journal& journal, std::string name) : journal_(journal), name_(std::move(name)) {}
    int updates = 0;

  protected:
    void onCreate() override { note("create"); }
    void onEnable() override { note("enable"); }
    void onStart() override { note("start"); }
    void update() override {
        ++updates;
        note("update");
    }
    void lateUpdate() override { note("late"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }

  private:
    void note(const char* what) { journal_.push_back(name_ + ":" + what); }
    Journal& journal_;
    std::string name_;
};

// An engine with a log capture, stepping at 1/60 s.
struct EngineFixture : ::testing::Test {
    Journal journal;  // before the engine: probes write into it while it shuts down
    Engine engine;
    std::shared_ptr<CaptureSink> logged = std::make_shared<CaptureSink>();
    static constexpr double kDt = 1.0 / 60.0;

    EngineFixture() { engine.log().addSink(logged); }
    void frames(int n, double dt = kDt) {
        for (int i = 0; i < n; ++i) engine.step(dt);
    }
};

}  // namespace tq::test
