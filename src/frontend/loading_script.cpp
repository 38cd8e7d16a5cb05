#include "frontend/loading_script.h"

#include <cmath>
#include <string>

#include "platform/device/url_opener.h"
#include "platform/engine/engine.h"
#include "platform/ui/text.h"
#include "progress/keys.h"

namespace tq {

void LoadingScript::onStart() {
    // 1. The notice holds time until accepted; unknown values change nothing.
    const std::int32_t policy = progress::read(store(), progress::kPolicy);
    if (policy == 0) {
        time().setTimeScale(0.0);
        setShown(anouncement, true);
    } else if (policy == 1) {
        time().setTimeScale(1.0);
        setShown(anouncement, false);
    }
    // 2.
    loadpercent = 0.f;
}

void LoadingScript::update() {
    const float dt = time().deltaTime;
    // 1. Progress.
    loadpercent += dt * kRate;
    // 2. The percentage, floored and not capped.
    if (loadingPercent)
        loadingPercent->text = std::to_string(static_cast<long long>(std::floor(loadpercent))) + "%";
    // 3. The spinner turns about world z.
    if (Spinner) {
        Transform& t = Spinner->transform();
        t.setRotation(math::angleAxis(dt * kSpinSpeed, Vec3(0.f, 0.f, 1.f)) * t.rotation());
    }
    // 4. Done: on to the next scene.
    if (loadpercent >= 100.f) {
        setShown(LoadingMenu, false);
        // Asked once: an unknown name is logged once, not every frame.
        if (!loadAsked_) engine().loadScene(Scene);
        loadAsked_ = true;
    }
}

outcheck::outcheck() {
    expose("accept", [this] { accept(); });
    expose("policy", [this] { policy(); });
}

void outcheck::accept() {
    setShown(policyanouncement, false);
    time().setTimeScale(1.0);
    progress::write(store(), progress::kPolicy, 1);
}

void outcheck::policy() {
    device::UrlOpener* opener = device::urlOpener(engine());
    if (!opener) {
        log().error("no URL opener is installed; the privacy page \"" + policyUrl +
                    "\" cannot be shown");
        return;
    }
    opener->open(policyUrl);
}

}  // namespace tq
