/*
 * Builds hit shapes from a skinned model's vertices, moves them with its skeleton and casts rays
 * at them. onCreate makes or reuses a rig measured in the bind pose, and pose refreshes one world
 * matrix per rig joint in each late update. cast inverts those matrices to bring the ray into the
 * bind pose, where castZones meets it with the rig's ellipsoids and boxes. nearest asks every
 * component in a registry that onEnable and onDisable keep. Answers therefore hold for the last
 * pose taken, not for animator changes since.
 */
#include "ai/posed_zones.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <glm/gtc/matrix_inverse.hpp>

#include "ai/hunt_profile.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/render/debug_lines.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"

namespace tq {

bool PosedZones::show = false;

// [SECTION] the rig ---------------------------------------------------------

namespace {

// Infinity stands for "not met" in the spans below and for the corners of a box that holds no
// point yet.
constexpr float kMiss = std::numeric_limits<float>::infinity();

// Starts inside out, min above max, so the first point included becomes both corners without a
// special case. A box of one point has equal corners and does not count as empty.
struct Box {
    Vec3 min{kMiss}, max{-kMiss};
    bool empty() const { return min.x > max.x; }
    void include(const Vec3& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
};

constexpr const char* kBodyJoints[] = {"hips", "spine", "chest", "neck", "tail"};
constexpr const char* kLegJoints[] = {"leg_fl",       "leg_fr",       "leg_bl",       "leg_br",
                                      "leg_fl_lower", "leg_fr_lower", "leg_bl_lower", "leg_br_lower"};

// Names must match exactly: a joint found neither here nor in the leg list falls to the body.
HitZone zoneOfJoint(std::string_view name) {
    if (name == "head") return HitZone::Head;
    for (const char* leg : kLegJoints)
        if (name == leg) return HitZone::Legs;
    return HitZone::Body;
}

// The inverse bind matrix takes model space to the joint's space, so its inverse carries the
// joint's origin back to the model. The index must be valid; callers test find's result for a
// negative first.
Vec3 bindPosition(const anim::Skeleton& s, int joint) {
    return Vec3(glm::inverse(s.joints[static_cast<std::size_t>(joint)].inverseBind) *
                Vec4(0.f, 0.f, 0.f, 1.f));
}

}  // namespace

// Sorts the vertices into one box per joint, then turns boxes into shapes. The order of the shapes
// matters: slots and shapes are limited, so the head and the heart and lungs are added before the
// trunk and legs, and castZones and centreOf favour earlier shapes.
ZoneRig makeZoneRig(const anim::Skeleton& skeleton, std::span<const render::Mesh* const> meshes,
                    const SpeciesCraft& craft, std::string_view source, Log& log) {
    // The bind pose's box of the vertices each joint moves most.
    std::vector<Box> boxes(skeleton.joints.size());
    Box crown;  // what stands above or beside the head (antlers, ears, tusks)
    const int head = skeleton.find("head");
    const float headRadius = craft.zones.head.radius;
    const Vec3 headAt = head >= 0 ? bindPosition(skeleton, head) : Vec3(0.f);
    // Limits just the height above the joint and the distance to either side. Length along z and
    // what hangs below stay the head's, so a long muzzle is not cut off.
    auto inHead = [&](const Vec3& p) {
        return p.y <= headAt.y + headRadius && std::abs(p.x - headAt.x) <= headRadius;
    };
    float farthest = 0.f;
    for (const render::Mesh* mesh : meshes) {
        if (!mesh || !mesh->skinned()) continue;
        for (std::size_t v = 0; v < mesh->positions.size(); ++v) {
            const Vec4& w = mesh->weights[v];
            // A vertex counts for one joint, the one with the largest of its four weights (the
            // first on a tie), so blended skin does not swell the neighbours' boxes.
            int c = 0;
            for (int k = 1; k < 4; ++k)
                if (w[k] > w[c]) c = k;
            const auto j = static_cast<std::size_t>(mesh->joints[v][c]);
            if (j >= boxes.size()) continue;
            const Vec3& p = mesh->positions[v];
            // Such a vertex enters the head's own box as well; that box is cut back to size
            // further down.
            if (static_cast<int>(j) == head && !inHead(p)) crown.include(p);
            boxes[j].include(p);
            // Measured from the model's origin, because cast compares the reach with the ray's
            // distance from that same point.
            farthest = std::max(farthest, glm::length(mesh->positions[v]));
        }
    }

    ZoneRig rig;
    // A pose turns parts about their joints: a little room beyond the
    // farthest vertex of the bind pose.
    rig.reach = farthest * 1.25f;
    // Gives shapes on one joint the same slot, so the head and its antlers share a matrix. Returns
    // -1 for a new joint once every slot is taken.
    auto slotOf = [&](int joint) {
        for (int i = 0; i < rig.jointCount; ++i)
            if (rig.joints[static_cast<std::size_t>(i)] == joint) return i;
        if (rig.jointCount >= ZoneRig::kMaxJoints) return -1;
        rig.joints[static_cast<std::size_t>(rig.jointCount)] = joint;
        return rig.jointCount++;
    };
    // A shape that finds no slot or no room is dropped without a word, and the rig goes on with
    // those it has.
    auto add = [&](HitZone zone, int joint, bool box, const Vec3& centre, const Vec3& half) {
        const int slot = slotOf(joint);
        if (slot < 0 || rig.shapeCount >= ZoneRig::kMaxShapes) return;
        // An unknown species' every zone is the body.
        rig.shapes[static_cast<std::size_t>(rig.shapeCount++)] = {
            craft.known ? zone : HitZone::Body, joint, slot, box, centre, half};
    };
    auto missing = [&](const char* joint, const char* zone) {
        log.infoOnce("hunt.zones." + std::string(source) + "." + joint,
                     "hunt: " + std::string(source) + " has no \"" + joint + "\" joint; its " +
                         zone + " counts as the body zone");
    };

    // The head: its joint's box cut to the species' head size above and
    // beside the joint; what stands beyond (antlers, ears) is a box of the
    // body's: a round through it is a hit, never a clean one.
    if (head >= 0 && !boxes[static_cast<std::size_t>(head)].empty()) {
        // A copy, so the cut leaves the joint's box alone. With the joint at 1.5 m and a radius of
        // 0.15, a box reaching up to 2.3 m ends at 1.65.
        Box b = boxes[static_cast<std::size_t>(head)];
        b.max.y = std::min(b.max.y, headAt.y + headRadius);
        b.min.x = std::max(b.min.x, headAt.x - headRadius);
        b.max.x = std::min(b.max.x, headAt.x + headRadius);
        add(HitZone::Head, head, false, (b.min + b.max) * 0.5f, (b.max - b.min) * 0.5f);
        // Rides the head joint too, so antlers follow a lowered head while counting as body.
        if (!crown.empty())
            add(HitZone::Body, head, true, (crown.min + crown.max) * 0.5f,
                (crown.max - crown.min) * 0.5f);
    } else {
        missing("head", "head");
    }
    // The heart and lungs: low in the chest, over and just behind the
    // forelegs, sized by the chest's width (ridges and manes leave that be).
    const int chest = skeleton.find("chest");
    if (chest >= 0 && !boxes[static_cast<std::size_t>(chest)].empty()) {
        const Box& b = boxes[static_cast<std::size_t>(chest)];
        // Half the chest's width is the unit for all that follows. At 0.2 m the centre lies 0.12
        // above and 0.05 behind the foreleg joints, with half sizes of 0.13, 0.13 and 0.17.
        const float hx = (b.max.x - b.min.x) * 0.5f;
        const int fl = skeleton.find("leg_fl"), fr = skeleton.find("leg_fr");
        // The middle of the chest's box stands in when either foreleg joint is lacking.
        Vec3 centre = (b.min + b.max) * 0.5f;
        if (fl >= 0 && fr >= 0) {
            const Vec3 legs = (bindPosition(skeleton, fl) + bindPosition(skeleton, fr)) * 0.5f;
            centre = {0.f, legs.y + 0.6f * hx, legs.z - 0.25f * hx};
        }
        add(HitZone::HeartLungs, chest, false, centre, Vec3(0.65f, 0.65f, 0.85f) * hx);
    } else {
        missing("chest", "heart and lungs");
    }
    // Every other joint that moves vertices: its box (legs) or the
    // ellipsoid in it (the trunk's blobs, neck, tail).
    for (std::size_t j = 0; j < boxes.size() && j < skeleton.joints.size(); ++j) {
        const int joint = static_cast<int>(j);
        if (joint == head || boxes[j].empty()) continue;
        const HitZone zone = zoneOfJoint(skeleton.joints[j].name);
        add(zone, joint, zone == HitZone::Legs, (boxes[j].min + boxes[j].max) * 0.5f,
            (boxes[j].max - boxes[j].min) * 0.5f);
    }
    // The log line comes when none of the eight joints exists; a model with some of them passes
    // silently.
    bool anyLeg = false;
    for (const char* leg : kLegJoints) anyLeg = anyLeg || skeleton.find(leg) >= 0;
    if (!anyLeg) missing("leg_fl", "legs");
    return rig;
}

// [SECTION] casting ---------------------------------------------------------

namespace {

// Where a ray goes in and out, as distances along it. The default is a miss, and the code below
// tests exit for that.
struct Span {
    float enter = kMiss, exit = kMiss;
};

Span rayEllipsoid(const ZoneShape& s, const Vec3& o, const Vec3& d) {
    // A flat shape has a half size of zero, which the division below could not take.
    const Vec3 h = glm::max(s.half, Vec3(1e-4f));
    const Vec3 oc = (o - s.centre) / h, dd = d / h;
    const float a = glm::dot(dd, dd), b = glm::dot(oc, dd), c = glm::dot(oc, oc) - 1.f;
    const float disc = b * b - a * c;
    // Must come before the root and the divisions: a is zero for a ray without direction, and a
    // negative disc means the line passes by.
    if (a <= 0.f || disc < 0.f) return {};
    const float root = std::sqrt(disc);
    return {(-b - root) / a, (-b + root) / a};
}

// Cuts the ray by the box's pair of planes on each axis and keeps the stretch common to all three;
// when that stretch is empty, the ray misses.
Span rayBox(const ZoneShape& s, const Vec3& o, const Vec3& d) {
    float near = -kMiss, far = kMiss;
    for (int i = 0; i < 3; ++i) {
        const float lo = s.centre[i] - s.half[i], hi = s.centre[i] + s.half[i];
        // A ray running along these planes never crosses them: it misses when it starts outside
        // them, and otherwise this axis sets no limit.
        if (std::abs(d[i]) < 1e-9f) {
            if (o[i] < lo || o[i] > hi) return {};
            continue;
        }
        float t0 = (lo - o[i]) / d[i], t1 = (hi - o[i]) / d[i];
        // A ray going down the axis meets the upper plane first.
        if (t0 > t1) std::swap(t0, t1);
        near = std::max(near, t0);
        far = std::min(far, t1);
        if (near > far) return {};
    }
    return {near, far};
}

}  // namespace

// Measures a span for each shape and finds the nearest, follows the overlapping body shapes from
// there, then looks for a vital zone entered on that stretch. `toShape` needs a matrix for each
// slot the rig uses.
std::optional<ZoneHit> castZones(const ZoneRig& rig, std::span<const Mat4> toShape,
                                 const Vec3& origin, const Vec3& direction, float maxDistance,
                                 float margin) {
    std::array<Span, ZoneRig::kMaxShapes> spans;
    int first = -1;
    for (int i = 0; i < rig.shapeCount; ++i) {
        ZoneShape s = rig.shapes[static_cast<std::size_t>(i)];
        // Widens a copy: the rig is shared between animals and must not change.
        s.half += Vec3(margin);
        const Mat4& m = toShape[static_cast<std::size_t>(s.slot)];
        // An affine map keeps a ray's parameter: distances stay the world's.
        const Vec3 o = Vec3(m * Vec4(origin, 1.f)), d = Vec3(m * Vec4(direction, 0.f));
        Span span = s.box ? rayBox(s, o, d) : rayEllipsoid(s, o, d);
        // Shapes wholly behind the origin or beyond the range become misses, with both ends at
        // infinity.
        if (span.exit < 0.f || span.enter > maxDistance) span = {};
        // A ray that starts inside a shape enters it at 0. A miss stays at infinity.
        span.enter = std::max(span.enter, 0.f);
        spans[static_cast<std::size_t>(i)] = span;
        // On equal distances the earlier shape stays, so a ray starting inside several takes the
        // first in rig order.
        if (span.exit != kMiss &&
            (first < 0 || span.enter < spans[static_cast<std::size_t>(first)].enter))
            first = i;
    }
    if (first < 0) return std::nullopt;
    const Span& hide = spans[static_cast<std::size_t>(first)];
    // The distance stays that of the hide even when a vital zone replaces the zone below.
    ZoneHit hit{rig.shapes[static_cast<std::size_t>(first)].zone, hide.enter};
    if (isVital(hit.zone)) return hit;
    // Through the body (or a leg's top) into a vital zone: the round goes on
    // while the shapes it passes overlap, from the hindquarters to the chest.
    float through = hide.exit;
    // Repeats because the shapes are not sorted along the ray. With spans of 2.0 to 2.5, 2.4 to
    // 3.1 and 3.0 to 3.6, through grows from 2.5 to 3.1 to 3.6, and a heart entered at 3.2 is
    // reached. A gap ends it: after a leg left at 1.2, a trunk entered at 1.5 does not count. It
    // stops because each round must raise through to another shape's exit.
    for (bool grew = true; grew;) {
        grew = false;
        for (int i = 0; i < rig.shapeCount; ++i) {
            const Span& span = spans[static_cast<std::size_t>(i)];
            if (isVital(rig.shapes[static_cast<std::size_t>(i)].zone) || span.exit == kMiss) continue;
            if (span.enter <= through && span.exit > through) {
                through = span.exit;
                grew = true;
            }
        }
    }
    // Of several vital zones on the stretch, the one entered first gives the zone.
    float vital = kMiss;
    for (int i = 0; i < rig.shapeCount; ++i) {
        const ZoneShape& s = rig.shapes[static_cast<std::size_t>(i)];
        const Span& span = spans[static_cast<std::size_t>(i)];
        if (!isVital(s.zone) || span.exit == kMiss || span.enter > through) continue;
        if (span.enter < vital) {
            vital = span.enter;
            hit.zone = s.zone;
        }
    }
    return hit;
}

// [SECTION] the component ---------------------------------------------------

namespace {

// Every enabled PosedZones, for the shot's pick; a handful to a few hundred.
std::vector<PosedZones*>& registry() {
    // Built on first use. The pointers own nothing, so a component must leave the list before it
    // is destroyed.
    static std::vector<PosedZones*> all;
    return all;
}

// The weak pointer lets a skeleton unload although its rig is cached. The craft is compared by
// address, so one model used for two species gets two rigs.
struct CachedRig {
    std::weak_ptr<const anim::Skeleton> skeleton;
    const SpeciesCraft* craft;
    std::shared_ptr<const ZoneRig> rig;
};

}  // namespace

// Without an animator and skeleton it leaves rig_ empty, which ready reports and which makes pose,
// cast and centreOf do nothing.
void PosedZones::onCreate() {
    Animator* a = gameObject().getComponentInChildren<Animator>(true);
    const std::shared_ptr<const anim::Skeleton> skeleton = a ? a->skeleton() : nullptr;
    if (!skeleton) return;
    animator_ = a;
    const HuntProfile* profile = gameObject().getComponent<HuntProfile>();
    const SpeciesCraft& craft = speciesCraft(profile ? std::string_view(profile->species) : "");
    // One rig per model and species, made from the first animal's meshes.
    static std::vector<CachedRig> cache;
    // An expired entry locks to null and cannot match, since the skeleton is known to be set here.
    for (const CachedRig& c : cache)
        if (c.skeleton.lock() == skeleton && c.craft == &craft) rig_ = c.rig;
    if (!rig_) {
        std::vector<const render::Mesh*> meshes;
        // Takes just the meshes skinned by this animator's matrices; another skeleton's joint
        // indices would mean other joints here.
        for (const render::MeshRenderer* r :
             gameObject().getComponentsInChildren<render::MeshRenderer>(true))
            if (r->mesh && r->jointMatrices == a->skinMatrices()) meshes.push_back(r->mesh.get());
        const std::string source =
            (profile && !profile->species.empty() ? profile->species : gameObject().name()) +
            "'s model";
        rig_ = std::make_shared<const ZoneRig>(makeZoneRig(*skeleton, meshes, craft, source, log()));
        // Rigs of models no longer loaded go, so level after level does not pile them up.
        std::erase_if(cache, [](const CachedRig& c) { return c.skeleton.expired(); });
        cache.push_back({skeleton, &craft, rig_});
    }
    // Places the shapes at once, so a ray cast before the first late update does not meet unset
    // matrices.
    pose();
}

void PosedZones::onEnable() {
    // The flag keeps a component from being listed twice, which would cast at it twice per shot.
    if (!registered_) registry().push_back(this);
    registered_ = true;
}

void PosedZones::onDisable() {
    auto& all = registry();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    registered_ = false;
}

// Covers destruction without a disable before it; a second removal finds nothing and does no harm.
void PosedZones::onDestroy() { onDisable(); }

void PosedZones::lateUpdate() {
    pose();
    if (show) drawShapes();
}

// A skinning matrix moves a vertex from the bind pose to its posed place in the model, and the
// animator's transform moves that into the world. The shapes are kept in the bind pose, so the
// same product carries them.
void PosedZones::pose() {
    const Animator* a = animator_;
    if (!a || !rig_) return;
    const std::vector<Mat4>& skin = *a->skinMatrices();
    const Mat4 model = a->transform().localToWorldMatrix();
    // The fourth column of the matrix is its translation.
    origin_ = Vec3(model[3]);
    for (int i = 0; i < rig_->jointCount; ++i) {
        const auto j = static_cast<std::size_t>(rig_->joints[static_cast<std::size_t>(i)]);
        // Before its first frame an animator has no matrices: the bind pose.
        world_[static_cast<std::size_t>(i)] = j < skin.size() ? model * skin[j] : model;
    }
}

std::optional<ZoneHit> PosedZones::cast(const Vec3& origin, const Vec3& direction,
                                        float maxDistance, float margin) const {
    if (!rig_) return std::nullopt;
    // Far off the ray: not a matrix inverted.
    const Vec3 toOrigin = origin_ - origin;
    // Distance along the ray to the point closest to the model's origin, which holds for a unit
    // direction only. The squared gap follows by Pythagoras: an origin 50 m along and 3 m aside
    // gives 2509 - 2500 = 9, beyond a reach of 2.5 m (6.25).
    const float along = glm::dot(toOrigin, direction);
    const float reach = rig_->reach + margin;
    if (glm::dot(toOrigin, toOrigin) - along * along > reach * reach) return std::nullopt;
    // Drops animals wholly behind the ray's start or past its end, with the reach as slack on both
    // sides.
    if (along < -reach || along > maxDistance + reach) return std::nullopt;
    std::array<Mat4, ZoneRig::kMaxJoints> toShape;
    // Fills the slots in use; the rest stay unset, and the span passed on ends before them.
    for (int i = 0; i < rig_->jointCount; ++i)
        toShape[static_cast<std::size_t>(i)] = glm::affineInverse(world_[static_cast<std::size_t>(i)]);
    return castZones(*rig_, {toShape.data(), static_cast<std::size_t>(rig_->jointCount)}, origin,
                     direction, maxDistance, margin);
}

// Rig order decides which shape answers: asked for the body of a known species with antlers, it
// gives the antlers' box, which is added before the trunk.
std::optional<Vec3> PosedZones::centreOf(HitZone zone) const {
    if (!rig_) return std::nullopt;
    for (const ZoneShape& s : rig_->used())
        if (s.zone == zone) return Vec3(world_[static_cast<std::size_t>(s.slot)] * Vec4(s.centre, 1.f));
    return std::nullopt;
}

// `hit` is written when a nearer animal is found, so it keeps the caller's value when the result
// is null. On equal distances the one registered earlier stays.
PosedZones* PosedZones::nearest(const Vec3& origin, const Vec3& direction, float maxDistance,
                                ZoneHit& hit) {
    PosedZones* best = nullptr;
    for (PosedZones* z : registry()) {
        const auto h = z->cast(origin, direction, maxDistance);
        if (!h || (best && h->distance >= hit.distance)) continue;
        best = z;
        hit = *h;
    }
    return best;
}

void PosedZones::drawShapes() const {
    render::DebugLines* lines = render::DebugLines::of(engine());
    if (!lines || !rig_) return;
    for (const ZoneShape& s : rig_->used()) {
        const Mat4& m = world_[static_cast<std::size_t>(s.slot)];
        const Vec4 colour = s.zone == HitZone::Head         ? Vec4(1.f, 0.2f, 0.9f, 1.f)
                            : s.zone == HitZone::HeartLungs ? Vec4(1.f, 0.1f, 0.1f, 1.f)
                            : s.zone == HitZone::Legs       ? Vec4(0.2f, 0.6f, 1.f, 1.f)
                                                            : Vec4(1.f, 0.9f, 0.2f, 1.f);
        // Takes a point of the cube from -1 to 1 to the shape's surface or corner, then to the
        // world.
        auto at = [&](const Vec3& p) { return Vec3(m * Vec4(s.centre + p * s.half, 1.f)); };
        if (s.box) {
            // Twelve edges: four along each axis, with the two bits of k choosing the side on the
            // other two axes. For k = 1 that is the upper side of u and the lower side of v.
            for (int axis = 0; axis < 3; ++axis)
                for (int k = 0; k < 4; ++k) {
                    Vec3 a(0.f), b(0.f);
                    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                    a[axis] = -1.f;
                    b[axis] = 1.f;
                    a[u] = b[u] = (k & 1) ? 1.f : -1.f;
                    a[v] = b[v] = (k & 2) ? 1.f : -1.f;
                    lines->line(at(a), at(b), colour);
                }
            continue;
        }
        // Three rings of the ellipsoid.
        constexpr int kSegments = 16;
        for (int axis = 0; axis < 3; ++axis)
            for (int k = 0; k < kSegments; ++k) {
                // Step 16 comes back round to step 0, so the last line closes the ring.
                auto ring = [&](int step) {
                    const float angle = 6.2831853f * static_cast<float>(step) / kSegments;
                    Vec3 p(0.f);
                    p[(axis + 1) % 3] = std::cos(angle);
                    p[(axis + 2) % 3] = std::sin(angle);
                    return at(p);
                };
                lines->line(ring(k), ring(k + 1), colour);
            }
    }
}

}  // namespace tq
