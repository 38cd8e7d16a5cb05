#pragma once
// What one camera draws in a frame (internal to the render layer): the
// objects in view, one draw per object and material, and the order and the
// grouping of those draws into calls. Every list is kept between frames and
// only cleared, so that a frame allocates nothing once the lists have grown.

#include <cstdint>
#include <vector>

#include "platform/render/gpu.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"

namespace tq::render {

// The frame's renderers and lights, gathered once.
struct Renderer::FrameScene {
    std::vector<MeshRenderer*> renderers;
    std::vector<Light*> lights;
    const Light* sun = nullptr;
    std::vector<const Light*> pointLights;

    // The shadow map's casters and their instances.
    struct Caster {
        const MeshRenderer* renderer;
        const std::shared_ptr<Mesh>* mesh;  // as PassItem's
        Mat4 model;
        std::uint32_t order;
        float jointBase;
    };
    std::vector<Caster> casters;
    std::vector<InstanceData> casterInstances;

    // Skinned renderers' joint matrices for the frame, three rows of four
    // floats each, and where each renderer's begin (-1: rigid or bind pose).
    std::vector<float> jointRows;
    std::vector<float> jointBase;  // per entry of `renderers`
};

// An object in view.
struct PassItem {
    MeshRenderer* renderer;
    const std::shared_ptr<Mesh>* mesh;  // the renderer's mesh, or its far one
    float jointBase;  // as the scene's jointBase
    Mat4 model;
    glm::mat3 normalMatrix;
    float distance;  // bounds centre to the camera, metres
    bool mirrored;   // a mirroring scale: the winding turns
};

// One material of one object.
struct PassDraw {
    const PassItem* item;
    const Material* material;
    std::uint64_t group;  // equal for draws that may share a call
    float distance;
    std::uint32_t order;  // object, then material slot: ties keep this order
    bool alone;           // drawn by a call of its own (several material slots)
};

// Draws [first, first + count) of a pass, one call.
struct PassRun {
    std::uint32_t first;
    std::uint32_t count;
};

struct Renderer::Pass {
    std::vector<PassItem> items;
    std::vector<WillRenderObject*> listeners;
    std::vector<const Light*> points;
    std::vector<PassDraw> draws;  // opaque ones, then transparent ones
    std::vector<PassRun> runs;    // opaque runs, then transparent ones
    std::size_t opaqueDraws = 0;
    std::size_t opaqueRuns = 0;
    std::vector<InstanceData> instances;  // one per draw, in the same order

    void clear();
};

// The draw of `material` on `item`, its group key set.
PassDraw makeDraw(const PassItem& item, const Material& material, std::uint32_t order, bool alone);
// Whether two draws may be one instanced call: same mesh, same winding,
// materials alike but for colour, neither alone.
bool sameCall(const PassDraw& a, const PassDraw& b);

// Orders draws [begin, end) and appends their runs. Opaque draws go front to
// back; grouped, each group is one run (its instances front to back) and the
// groups go by their nearest instance. Transparent draws go back to front,
// and only neighbours that may share a call are grouped.
void orderOpaque(std::vector<PassDraw>& draws, std::size_t begin, std::size_t end, bool grouped,
                 std::vector<PassRun>& runs);
void orderTransparent(std::vector<PassDraw>& draws, std::size_t begin, std::size_t end,
                      bool grouped, std::vector<PassRun>& runs);

// Fills an instance from a model matrix, its normal matrix, a colour and its
// first joint matrix (-1 for none).
void writeInstance(InstanceData& out, const Mat4& model, const glm::mat3& normal, const Vec4& tint,
                   float jointBase = -1.f);

}  // namespace tq::render
