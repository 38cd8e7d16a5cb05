/*
 * Turns keyframed clips into the matrices that deform a skinned mesh. A pose starts out as the
 * rest pose, sampleClip overwrites the animated parts of it, blendPoses can mix in a second pose,
 * and skinningMatrices converts the result by way of modelTransforms and toMatrix. Nothing is kept
 * between calls: the caller owns the pose and matrix buffers.
 */
#include "platform/anim/skeleton.h"

#include <algorithm>
#include <cmath>

namespace tq::anim {

int Skeleton::find(std::string_view name) const {
    for (std::size_t i = 0; i < joints.size(); ++i)
        if (joints[i].name == name) return static_cast<int>(i);
    return -1;
}

std::vector<JointPose> Skeleton::restPose() const {
    std::vector<JointPose> out(joints.size());
    for (std::size_t i = 0; i < joints.size(); ++i) out[i] = joints[i].rest;
    return out;
}

Mat4 toMatrix(const JointPose& p) {
    // T * R * S without building three matrices.
    Mat4 m = glm::mat4_cast(p.rotation);
    // Scaling whole columns of the rotation makes scale act first, then rotation, then
    // translation.
    m[0] *= p.scale.x;
    m[1] *= p.scale.y;
    m[2] *= p.scale.z;
    m[3] = Vec4(p.translation, 1.f);
    return m;
}

namespace {

// The key pair around `t` and the share of the way from the first to the second.
struct Span {
    std::size_t a, b;
    float f;
};

Span locate(const std::vector<float>& times, float t) {
    const std::size_t n = times.size();
    if (t <= times.front()) return {0, 0, 0.f};
    if (t >= times.back()) return {n - 1, n - 1, 0.f};
    // t lies strictly between the first and last key here, so b is at least 1 and a valid index.
    // With keys 0, 0.5 and 2, t = 1.25 gives b = 2, a = 1 and a share of 0.75 / 1.5 = 0.5.
    const auto it = std::upper_bound(times.begin(), times.end(), t);
    const std::size_t b = static_cast<std::size_t>(it - times.begin());
    const std::size_t a = b - 1;
    const float gap = times[b] - times[a];
    return {a, b, gap > 0.f ? (t - times[a]) / gap : 0.f};
}

Quat quatOf(const Vec4& v) { return Quat(v.w, v.x, v.y, v.z); }

}  // namespace

void sampleClip(const Clip& clip, float time, bool loop, std::span<JointPose> pose) {
    float t = time;
    if (loop && clip.length > 0.f) {
        t = std::fmod(time, clip.length);
        // fmod keeps the sign of its input: with length 2, a time of -0.5 becomes 1.5.
        if (t < 0.f) t += clip.length;
    } else {
        t = std::clamp(time, 0.f, clip.length);
    }
    for (const Channel& c : clip.channels) {
        // locate() reads the first and last key, so an empty channel must not reach it.
        if (c.times.empty() || c.joint < 0 || static_cast<std::size_t>(c.joint) >= pose.size())
            continue;
        const Span s = locate(c.times, t);
        JointPose& p = pose[static_cast<std::size_t>(c.joint)];
        const Vec4& va = c.values[s.a];
        const Vec4& vb = c.values[s.b];
        switch (c.path) {
            case Channel::Path::Translation:
                p.translation = glm::mix(Vec3(va), Vec3(vb), s.f);
                break;
            case Channel::Path::Scale:
                p.scale = glm::mix(Vec3(va), Vec3(vb), s.f);
                break;
            case Channel::Path::Rotation:
                p.rotation = glm::normalize(glm::slerp(quatOf(va), quatOf(vb), s.f));
                break;
        }
    }
}

void blendPoses(std::span<JointPose> a, std::span<const JointPose> b, float weight) {
    const float w = std::clamp(weight, 0.f, 1.f);
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        a[i].translation = glm::mix(a[i].translation, b[i].translation, w);
        a[i].scale = glm::mix(a[i].scale, b[i].scale, w);
        a[i].rotation = glm::normalize(glm::slerp(a[i].rotation, b[i].rotation, w));
    }
}

void modelTransforms(const Skeleton& s, std::span<const JointPose> pose, std::span<Mat4> out) {
    const std::size_t n = std::min({s.joints.size(), pose.size(), out.size()});
    for (std::size_t i = 0; i < n; ++i) {
        const int parent = s.joints[i].parent;
        const Mat4 local = toMatrix(pose[i]);
        // The parent's entry is already final because parents come earlier in the list.
        out[i] = (parent >= 0 ? out[static_cast<std::size_t>(parent)] : s.base) * local;
    }
}

void skinningMatrices(const Skeleton& s, std::span<const JointPose> pose, std::span<Mat4> out) {
    modelTransforms(s, pose, out);
    const std::size_t n = std::min({s.joints.size(), pose.size(), out.size()});
    // This needs its own pass: children read their parent's plain model transform while the first
    // one runs.
    for (std::size_t i = 0; i < n; ++i) out[i] = out[i] * s.joints[i].inverseBind;
}

}  // namespace tq::anim
