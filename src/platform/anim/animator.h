#pragma once
// Plays an AnimatorController on its object: holds the bool parameters,
// the current state of layer 0 and its time, fires transitions, and hands a
// pose to the content's hook every frame so it can place the model's parts.
//
// Animators advance in the animation step of the frame (after sequences,
// before late updates) by the frame's game time times `speed`. Enabling
// starts again at the controller's first state; parameters keep their values.
// Setting or reading a parameter the controller lacks logs once per name and
// does nothing else.
//
// With a skeleton and its clips bound (setClips), each state plays the clip
// it names: its length and normalized time are the clip's, cross-fades
// blend the two clips' joint poses, a state's variant clip (grazing for
// "Idle") takes a whole loop now and then, chosen here, and playOverlay()
// adds a one-shot clip (a flinch) on top of whatever plays. The pose hook
// then sees the joint poses (it may turn a head), and the skinning matrices
// are made from them for the renderers that share skinMatrices().

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animator_controller.h"
#include "platform/anim/skeleton.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace tq {

// What the content needs to pose a model for one frame.
struct AnimatorPose {
    std::string_view state;
    int stateIndex = 0;
    // Fraction of the clip: wraps to [0, 1) while looping, holds at 1 after
    // the end of a one-shot clip.
    float phase = 0.f;
    // During a cross-fade: the state being left, its phase, and the weight
    // of the current state (0 at the start of the fade, 1 once it is over).
    std::string_view previousState;
    int previousIndex = -1;
    float previousPhase = 0.f;
    float weight = 1.f;
    // With clips bound: the joints' poses, before the skinning matrices are
    // made from them; the hook may change them. Empty otherwise.
    std::span<anim::JointPose> joints;
};

class Animator : public Component {
  public:
    using PoseHook = std::function<void(const AnimatorPose&)>;

    explicit Animator(std::shared_ptr<const AnimatorController> controller = {});

    float speed = 1.f;  // playback rate; 0 holds the pose

    void setController(std::shared_ptr<const AnimatorController> controller);
    const std::shared_ptr<const AnimatorController>& controller() const { return controller_; }
    void setPoseHook(PoseHook hook) { hook_ = std::move(hook); }

    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;

    struct StateInfo {
        std::string_view name;
        // Clip lengths played in this state: 1.5 is halfway through the
        // second loop, or past the end of a one-shot clip.
        float normalizedTime = 0.f;
        float length = 0.f;  // seconds
        bool loop = false;
    };
    // The current state of layer 0 (the destination while cross-fading).
    StateInfo currentState() const;
    bool isInTransition() const { return fadeLeft_ > 0.f; }
    // Whether the current state is the named one.
    bool isInState(std::string_view name) const;

    // Advances by `dt` game seconds: transitions, time, then the pose hook.
    // The animation step calls it; tests may too.
    void advance(float dt);

    // Binds a skeleton and its clips (a model's); `source` names them in
    // messages. A state whose clip is missing logs once and holds the rest
    // pose. Null unbinds.
    void setClips(std::shared_ptr<const anim::Skeleton> skeleton,
                  std::shared_ptr<const std::vector<anim::Clip>> clips, std::string source = {});
    bool hasClips() const { return skeleton_ != nullptr; }
    const std::shared_ptr<const anim::Skeleton>& skeleton() const { return skeleton_; }
    // Plays `clip` once on top of the states' clips (added to their pose); a
    // second call restarts it. Unknown clips log once.
    void playOverlay(std::string_view clip);
    bool overlayPlaying() const { return overlay_ >= 0; }
    // The clip playing in the current state (its variant while that plays).
    std::string_view currentClip() const;
    // One skinning matrix per joint, remade each advance; renderers of the
    // model share this list.
    const std::shared_ptr<std::vector<Mat4>>& skinMatrices() const { return skin_; }

  protected:
    void onEnable() override;
    void onDisable() override;

  private:
    void restart();
    int clipOf(int state, bool variant) const;
    float lengthOf(int state, bool variant) const;
    void poseJoints(AnimatorPose& pose);
    bool conditionsHold(std::size_t transition) const;
    float phaseOf(int state, float time, bool variant) const;
    void unknownParameter(std::string_view name) const;

    std::shared_ptr<const AnimatorController> controller_;
    PoseHook hook_;
    std::vector<bool> values_;
    int state_ = 0;
    float time_ = 0.f;  // seconds in the current state
    int previous_ = -1;
    float previousTime_ = 0.f;
    float fadeLeft_ = 0.f;  // seconds of cross-fade remaining
    float fadeLength_ = 0.f;

    // Clips.
    std::shared_ptr<const anim::Skeleton> skeleton_;
    std::shared_ptr<const std::vector<anim::Clip>> clips_;
    std::string source_;
    std::vector<int> stateClips_;    // per state: clip index or -1
    std::vector<int> variantClips_;  // per state: its variant's, or -1
    bool variant_ = false;           // the current state plays its variant
    bool previousVariant_ = false;
    std::uint32_t draw_ = 0;         // the variant's dice, seeded per object
    int overlay_ = -1;
    float overlayTime_ = 0.f;
    std::vector<anim::JointPose> rest_, pose_, other_, overlayStart_;
    std::shared_ptr<std::vector<Mat4>> skin_ = std::make_shared<std::vector<Mat4>>();
};

}  // namespace tq
