#pragma once
// Skeletons and their clips: joints in parent-first order, keyframed joint
// transforms, sampling at a time, blending two poses, and the matrices a
// skinned mesh is drawn with. Plain data and maths: the model loader fills
// them, animators sample them every frame.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace tq::anim {

// The most joints a skinned model may have (the shader's palette per object).
inline constexpr int kMaxJoints = 64;

struct JointPose {
    Vec3 translation{0.f};
    Quat rotation{1.f, 0.f, 0.f, 0.f};
    Vec3 scale{1.f};
};

struct Joint {
    std::string name;
    int parent = -1;  // earlier in the list, or -1 for a top joint
    JointPose rest;   // the bind pose, relative to the parent
    Mat4 inverseBind{1.f};
};

struct Skeleton {
    std::vector<Joint> joints;
    // Where the top joints stand in the model (the nodes above them).
    Mat4 base{1.f};

    // -1 when absent.
    int find(std::string_view name) const;
    std::vector<JointPose> restPose() const;
};

// One animated property of one joint, keyed linearly (rotations by slerp).
struct Channel {
    enum class Path : std::uint8_t { Translation, Rotation, Scale };
    int joint = 0;
    Path path = Path::Translation;
    std::vector<float> times;   // seconds, rising
    std::vector<Vec4> values;   // xyz, or a quaternion's xyzw
};

struct Clip {
    std::string name;
    float length = 0.f;  // seconds: the last key of any channel
    std::vector<Channel> channels;
};

// The pose of `clip` at `time` seconds, written over `pose` (one entry per
// joint, normally the rest pose): joints the clip leaves alone keep theirs.
// `time` wraps when `loop`, else holds at the ends.
void sampleClip(const Clip& clip, float time, bool loop, std::span<JointPose> pose);
// `a` moved towards `b` by `weight` [0, 1], joint by joint, into `a`.
void blendPoses(std::span<JointPose> a, std::span<const JointPose> b, float weight);
// Each joint's place in the model (parents first).
void modelTransforms(const Skeleton& skeleton, std::span<const JointPose> pose,
                     std::span<Mat4> out);
// The skinning matrices: model transform times inverse bind.
void skinningMatrices(const Skeleton& skeleton, std::span<const JointPose> pose,
                      std::span<Mat4> out);

Mat4 toMatrix(const JointPose& p);

}  // namespace tq::anim
