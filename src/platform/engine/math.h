#pragma once
// Vector and rotation maths shared by every layer. Conventions: metres,
// degrees, y up, z forward, x right; Euler(x, y, z) applies z, then x, then y.
// Game code uses these helpers and never re-derives them.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace tq {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

namespace math {

inline constexpr float kEpsilon = 1e-6f;
inline constexpr Vec3 kUp{0.f, 1.f, 0.f};
inline constexpr Vec3 kForward{0.f, 0.f, 1.f};
inline constexpr Vec3 kRight{1.f, 0.f, 0.f};

float clamp01(float t);
// Factor clamped to [0, 1].
float lerp(float a, float b, float t);
Vec3 lerp(const Vec3& a, const Vec3& b, float t);
// Interpolates angles (degrees) the short way round.
float lerpAngle(float a, float b, float t);
float moveTowards(float current, float target, float maxDelta);
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta);
// Shortest signed difference target - current, in (-180, 180].
float deltaAngle(float current, float target);
// Wraps t into [0, length).
float repeat(float t, float length);
// Wraps an angle into [0, 360).
float wrapAngle360(float degrees);
// Wraps an angle into (-180, 180].
float wrapAngle180(float degrees);

// Critically damped smoothing towards target. `velocity` is held by the
// caller between calls. smoothTime in seconds (> 0), deltaTime usually the
// frame's game time; maxSpeed in units per second.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = 1e30f);
Vec3 smoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime,
                float deltaTime, float maxSpeed = 1e30f);
float smoothDampAngle(float current, float target, float& velocity, float smoothTime,
                      float deltaTime, float maxSpeed = 1e30f);

// Rotation from Euler angles in degrees: z, then x, then y.
Quat euler(float x, float y, float z);
Quat euler(const Vec3& degrees);
// Euler angles in degrees, each in [0, 360), such that euler(result) == q.
Vec3 eulerAngles(const Quat& q);
Quat angleAxis(float degrees, const Vec3& axis);
// Rotation whose forward (+z) is `forward` and whose up is as close to `up`
// as possible. A zero forward gives the identity.
Quat lookRotation(const Vec3& forward, const Vec3& up = kUp);
// Spherical interpolation, factor clamped to [0, 1].
Quat slerp(const Quat& a, const Quat& b, float t);
// Normalised linear interpolation (short way), factor clamped to [0, 1].
Quat lerp(const Quat& a, const Quat& b, float t);
Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees);
// Angle in degrees between two rotations.
float angle(const Quat& a, const Quat& b);
// Angle in degrees between two vectors, 0 when either is (near) zero.
float angle(const Vec3& a, const Vec3& b);
float signedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);
Vec3 normalizedOrZero(const Vec3& v);
Vec3 projectOnPlane(const Vec3& v, const Vec3& planeNormal);

}  // namespace math
}  // namespace tq
