#pragma once
// An animal's hit zones on its posed skeleton. Each zone is a few shapes,
// each carried by one joint: the head by "head", the heart and lungs inside
// the "chest", the body by "hips", "spine", "chest", "neck" and "tail", the
// legs by the eight leg joints. A shape is sized from the model's own
// vertices that its joint moves, and placed every frame from the animator's
// skinning matrices: where the renderer draws those vertices, so a grazing
// head, a galloping leg and a body lying dead are hit where they are seen.
//
// Models without a skeleton (the box bodies) have no posed zones: their
// shots keep the species table's box layout (species_craft.h).

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "ai/species_craft.h"
#include "platform/anim/skeleton.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace tq {

class Animator;
class Log;
namespace render {
class Mesh;
}

// One shape in the bind pose, in the model's space (metres).
struct ZoneShape {
    HitZone zone = HitZone::Body;
    int joint = 0;     // skeleton index
    int slot = 0;      // index into the rig's joints
    bool box = false;  // a box; else the ellipsoid inside it
    Vec3 centre{0.f};
    Vec3 half{0.f};
};

// The shapes of one model for one species, shared by every animal of it.
struct ZoneRig {
    static constexpr int kMaxShapes = 24;
    static constexpr int kMaxJoints = 16;
    std::array<ZoneShape, kMaxShapes> shapes{};
    int shapeCount = 0;
    std::array<int, kMaxJoints> joints{};  // skeleton indices the shapes ride
    int jointCount = 0;
    float reach = 0.f;  // metres from the model's origin no pose goes beyond

    std::span<const ZoneShape> used() const {
        return {shapes.data(), static_cast<std::size_t>(shapeCount)};
    }
};

// The rig of a skinned model for `craft`: shapes from the vertices each joint
// moves most (`meshes` in the bind pose). A joint the model lacks leaves its
// zone to the body with one log line naming `source`; an unknown species'
// craft makes every shape the body's.
ZoneRig makeZoneRig(const anim::Skeleton& skeleton, std::span<const render::Mesh* const> meshes,
                    const SpeciesCraft& craft, std::string_view source, Log& log);

struct ZoneHit {
    HitZone zone = HitZone::Body;
    float distance = 0.f;  // metres along the ray to where it enters the animal
};

// The zone a ray meets first (origin and unit direction in the frame the
// `toShape` matrices map from), within `maxDistance` metres; nothing when
// it meets none. A vital zone entered before the ray leaves the body
// shapes it passes (one overlapping the next) wins over them: the round
// goes on through the hide.
// `margin` metres [Limit: >= 0] widen every shape: 0 is the drawn body.
std::optional<ZoneHit> castZones(const ZoneRig& rig, std::span<const Mat4> toShape,
                                 const Vec3& origin, const Vec3& direction, float maxDistance,
                                 float margin = 0.f);

// Beside a HuntProfile on an animal with a skinned model: poses the rig's
// shapes in the world after the animators have moved (late update). Holds
// fixed storage: nothing is allocated per frame.
class PosedZones : public Component {
  public:
    // Shows the posed shapes as debug lines (`--set hunt.zones=show`).
    static bool show;

    // Whether a skeleton and its rig were found (else the table's zones).
    bool ready() const { return rig_ != nullptr; }
    const ZoneRig* rig() const { return rig_.get(); }

    // The world's ray (metres, unit direction) against the shapes as last
    // posed, each widened by `margin` metres.
    std::optional<ZoneHit> cast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                float margin = 0.f) const;
    // Places the shapes from the animator's current matrices now.
    void pose();
    // Where the first shape of `zone` is centred as last posed (world
    // metres); nothing when the rig has none.
    std::optional<Vec3> centreOf(HitZone zone) const;

    // The nearest enabled animal's zones along the ray, over every PosedZones.
    static PosedZones* nearest(const Vec3& origin, const Vec3& direction, float maxDistance,
                               ZoneHit& hit);

  protected:
    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void lateUpdate() override;

  private:
    void drawShapes() const;

    std::shared_ptr<const ZoneRig> rig_;
    Ref<Animator> animator_;
    // Per rig joint: world from the bind pose's model space (inverted only
    // when a ray comes near).
    std::array<Mat4, ZoneRig::kMaxJoints> world_{};
    Vec3 origin_{0.f};  // the model's origin in the world
    bool registered_ = false;
};

}  // namespace tq
