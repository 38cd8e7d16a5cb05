// libFuzzer target: the model loader takes any bytes as a .glb file. It
// either refuses them with a reason or gives a model the renderer and the
// animators can use as it stands.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/anim/skeleton.h"
#include "platform/render/model.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto m = tq::render::parseModel(std::span<const std::uint8_t>(data, size), "fuzz.glb", error);
    if (!m) {
        check(!error.empty());
        return 0;
    }
    check(!m->parts.empty());
    const std::size_t joints = m->skeleton.joints.size();
    check(joints <= static_cast<std::size_t>(tq::anim::kMaxJoints));
    for (std::size_t j = 0; j < joints; ++j) check(m->skeleton.joints[j].parent < static_cast<int>(j));
    for (const auto& part : m->parts) {
        check(part.mesh && part.material);
        const auto& mesh = *part.mesh;
        check(mesh.positions.size() % 3 == 0);
        check(mesh.normals.size() == mesh.positions.size());
        for (const auto& p : mesh.positions) check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        for (const auto& jv : mesh.joints)
            for (int c = 0; c < 4; ++c) check(jv[c] < joints);
    }
    // Every clip samples and skins without reading outside the skeleton.
    std::vector<tq::Mat4> skin(joints);
    for (const auto& clip : m->clips) {
        auto pose = m->skeleton.restPose();
        tq::anim::sampleClip(clip, clip.length * 0.5f, true, pose);
        tq::anim::skinningMatrices(m->skeleton, pose, skin);
    }
    return 0;
}
