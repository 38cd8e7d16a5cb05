/*
 * Stateless helpers for scalars, vectors and quaternions; the smoothing functions keep their
 * velocity in the caller's variable. Angles are passed in degrees and turned into radians only
 * around the trigonometry. The angle helpers build on repeat and wrapAngle360, and eulerAngles
 * depends on the multiplication order in euler, so those two must change together.
 */
#include "platform/engine/math.h"

#include <algorithm>
#include <cmath>

namespace tq::math {

namespace {
constexpr float kDegToRad = 0.017453292519943295f;
constexpr float kRadToDeg = 57.29577951308232f;
}  // namespace

float clamp01(float t) { return std::clamp(t, 0.f, 1.f); }
float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * clamp01(t); }

float repeat(float t, float length) {
    // floor rounds down for negatives as well: with length 360, -30 gives -1 turns and so 330.
    return std::clamp(t - std::floor(t / length) * length, 0.f, length);
}

float deltaAngle(float current, float target) {
    float d = repeat(target - current, 360.f);
    // Going from 350 to 10 gives 20 directly; from 10 to 350 gives 340, which becomes -20.
    if (d > 180.f) d -= 360.f;
    return d;
}

float wrapAngle360(float degrees) {
    float r = std::fmod(degrees, 360.f);
    if (r < 0.f) r += 360.f;
    // A tiny negative such as -0.000001 plus 360 rounds to exactly 360 in a float, which would
    // fall outside the range.
    return r >= 360.f ? 0.f : r;
}

float wrapAngle180(float degrees) {
    float r = wrapAngle360(degrees);
    return r > 180.f ? r - 360.f : r;
}

float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }

float moveTowards(float current, float target, float maxDelta) {
    // Returning the target itself makes the last step land exactly, with no overshoot.
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + std::copysign(maxDelta, target - current);
}

Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    Vec3 d = target - current;
    float len = glm::length(d);
    // The zero test matters for a negative maxDelta, where equal points would otherwise divide by
    // zero.
    if (len <= maxDelta || len == 0.f) return target;
    return current + d / len * maxDelta;
}

// Game Programming Gems 4, 1.10: critically damped spring, exact for the
// cubic approximation of exp.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.f / smoothTime;
    float x = omega * deltaTime;
    float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTo = target;
    float maxChange = maxSpeed * smoothTime;
    // Caps the speed by limiting the distance considered: maxSpeed 10 with smoothTime 0.5 allows
    // at most 5. The target is then moved to match, which is why originalTo is kept.
    change = std::clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // True when the step has reached or passed the real target from the side it started on. The
    // result then snaps to the target and the velocity becomes zero.
    if ((originalTo - current > 0.f) == (out > originalTo)) {
        out = originalTo;
        velocity = deltaTime > 0.f ? (out - originalTo) / deltaTime : 0.f;
    }
    return out;
}

Vec3 smoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime,
                float deltaTime, float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.f / smoothTime;
    float x = omega * deltaTime;
    float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vec3 change = current - target;
    Vec3 originalTo = target;
    float maxChange = maxSpeed * smoothTime;
    float len = glm::length(change);
    // Limits the length and not each component, so the direction of travel is kept.
    if (len > maxChange) change = change / len * maxChange;
    Vec3 to = current - change;
    Vec3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    Vec3 out = to + (change + temp) * e;
    // A positive dot product means the result lies beyond the target along the direction of
    // travel.
    if (glm::dot(originalTo - current, out - originalTo) > 0.f) {
        out = originalTo;
        velocity = deltaTime > 0.f ? (out - originalTo) / deltaTime : Vec3(0.f);
    }
    return out;
}

float smoothDampAngle(float current, float target, float& velocity, float smoothTime,
                      float deltaTime, float maxSpeed) {
    // Moves the target to the nearest equivalent angle: from 350 towards 10 it becomes 370. The
    // result is not wrapped and may leave [0, 360).
    target = current + deltaAngle(current, target);
    return smoothDamp(current, target, velocity, smoothTime, deltaTime, maxSpeed);
}

Quat angleAxis(float degrees, const Vec3& axis) {
    // glm expects radians and a unit axis; the axis given here may have any nonzero length.
    return glm::angleAxis(degrees * kDegToRad, glm::normalize(axis));
}

Quat euler(float x, float y, float z) {
    // Quaternion products act from right to left, so the roll about z is applied first.
    return angleAxis(y, kUp) * angleAxis(x, kRight) * angleAxis(z, kForward);
}
Quat euler(const Vec3& d) { return euler(d.x, d.y, d.z); }

Vec3 eulerAngles(const Quat& qIn) {
    // Inverse of R = Ry * Rx * Rz. With m = rotation matrix (column-major):
    // m[2][1] = -sin(x); yaw and roll follow from the remaining terms.
    Quat q = glm::normalize(qIn);
    glm::mat3 m = glm::mat3_cast(q);
    float sx = -m[2][1];
    sx = std::clamp(sx, -1.f, 1.f);
    float x, y, z;
    // Within about 0.26 degrees of straight up or down, the terms used for yaw and roll nearly
    // vanish and atan2 would return noise.
    if (std::fabs(sx) < 0.99999f) {
        x = std::asin(sx);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: pitch at +-90; fold roll into yaw.
        x = sx > 0 ? 1.5707963f : -1.5707963f;
        // With roll set to 0 the first column is (cos y, 0, -sin y), which gives the yaw.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.f;
    }
    return {wrapAngle360(x * kRadToDeg), wrapAngle360(y * kRadToDeg), wrapAngle360(z * kRadToDeg)};
}

Quat lookRotation(const Vec3& forward, const Vec3& up) {
    float len = glm::length(forward);
    if (len < kEpsilon) return Quat(1.f, 0.f, 0.f, 0.f);
    Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < kEpsilon) {
        // Forward parallel to up: pick any right perpendicular to forward.
        r = glm::cross(std::fabs(f.x) < 0.9f ? kRight : kForward, f);
        // The first cross product is already perpendicular to f; this one turns it a quarter turn
        // about f. For f = (0, 1, 0) the right becomes (1, 0, 0).
        r = glm::cross(f, r);
    }
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

Quat slerp(const Quat& a, const Quat& b, float t) {
    return glm::normalize(glm::slerp(a, b, clamp01(t)));
}

Quat lerp(const Quat& a, const Quat& b, float t) {
    t = clamp01(t);
    // q and -q are the same rotation; flipping the sign picks the shorter way.
    Quat bb = glm::dot(a, b) < 0.f ? -b : b;
    return glm::normalize(Quat(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t,
                               a.y + (bb.y - a.y) * t, a.z + (bb.z - a.z) * t));
}

float angle(const Quat& a, const Quat& b) {
    float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.f);
    // Rotations closer than about 0.16 degrees count as equal, and rotateTowards then returns its
    // target.
    return d > 1.f - kEpsilon ? 0.f : 2.f * std::acos(d) * kRadToDeg;
}

Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    float a = angle(from, to);
    if (a == 0.f) return to;
    // With 90 degrees to go and maxDegrees 30, the factor is 1/3.
    return slerp(from, to, std::min(1.f, maxDegrees / a));
}

float angle(const Vec3& a, const Vec3& b) {
    float denom = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (denom < 1e-15f) return 0.f;
    // Rounding can push the ratio just past 1, where acos returns NaN.
    float c = std::clamp(glm::dot(a, b) / denom, -1.f, 1.f);
    return std::acos(c) * kRadToDeg;
}

float signedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
    float a = angle(from, to);
    float s = glm::dot(axis, glm::cross(from, to));
    // Positive when axis points along cross(from, to): kForward to kRight about kUp gives +90.
    return s < 0.f ? -a : a;
}

Vec3 normalizedOrZero(const Vec3& v) {
    float len = glm::length(v);
    return len > 1e-5f ? v / len : Vec3(0.f);
}

Vec3 projectOnPlane(const Vec3& v, const Vec3& n) {
    float sq = glm::dot(n, n);
    if (sq < kEpsilon) return v;
    // Dividing by the squared length lets n be any length: v = (3, 4, 0) and n = (0, 2, 0) give
    // (3, 0, 0).
    return v - n * (glm::dot(v, n) / sq);
}

}  // namespace tq::math
