// Contents: [accessors] reading glTF buffers with every bound checked;
// [nodes] transforms and the skeleton; [meshes] primitives into flat
// triangle lists, vertex cache order from meshoptimizer; [clips]; [loading]
// files, the stand-in and the shared cache.

#include "platform/render/model.h"

#include <tiny_gltf.h>

#include <meshoptimizer.h>

#include <algorithm>
#include <variant>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

#include <glm/gtc/type_ptr.hpp>

#include "platform/engine/log.h"

namespace tq::render {

// The pointer leads into `clips`, so it holds while the model lives and that list is unchanged.
const anim::Clip* Model::clip(std::string_view name) const {
    const int i = clipIndex(name);
    return i < 0 ? nullptr : &clips[static_cast<std::size_t>(i)];
}

// With duplicate names the first clip wins; -1 means there is none.
int Model::clipIndex(std::string_view name) const {
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (clips[i].name == name) return static_cast<int>(i);
    return -1;
}

namespace {

namespace gl = tinygltf;

// Thrown by the readers below and caught in parseModel(), which hands `what` on as its error. The
// texts are worded to follow the model's name in loadModel()'s log line.
struct Failure {
    std::string what;
};

// --- [accessors] -------------------------------------------------------------

int componentsOf(int type) {
    // Types not listed give 0, which matches none of the counts the readers ask for, so
    // readAccessor() rejects them as the wrong element type.
    switch (type) {
        case TINYGLTF_TYPE_SCALAR: return 1;
        case TINYGLTF_TYPE_VEC2: return 2;
        case TINYGLTF_TYPE_VEC3: return 3;
        case TINYGLTF_TYPE_VEC4: return 4;
        case TINYGLTF_TYPE_MAT4: return 16;
        default: return 0;
    }
}

// Values are copied out with memcpy because the address need not be aligned for their type.
// Normalized integers map to [0, 1] or [-1, 1]; others keep their plain value, as joint numbers
// and indices need.
float readComponent(const std::uint8_t* p, int type, bool normalized) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: {
            float f;
            std::memcpy(&f, p, 4);
            return f;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? *p / 255.f : *p;
        case TINYGLTF_COMPONENT_TYPE_BYTE: {
            const auto v = static_cast<std::int8_t>(*p);
            // The signed range has one more step below zero: -128 / 127 is about -1.008, hence the
            // clamp.
            return normalized ? std::max(v / 127.f, -1.f) : v;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            return normalized ? v / 65535.f : v;
        }
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
            std::int16_t v;
            std::memcpy(&v, p, 2);
            return normalized ? std::max(v / 32767.f, -1.f) : v;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
            std::uint32_t v;
            std::memcpy(&v, p, 4);
            return static_cast<float>(v);
        }
        default: return 0.f;
    }
}

// `components` floats per element; every read checked against the buffer.
std::vector<float> readAccessor(const gl::Model& m, int index, int components, const char* what) {
    // `index` comes straight from the file, so the chain from accessor to view to buffer is
    // checked link by link before it is followed. `what` names the data in the error message.
    if (index < 0 || static_cast<std::size_t>(index) >= m.accessors.size())
        throw Failure{std::string(what) + " names accessor " + std::to_string(index) +
                      ", which is not in the file"};
    const gl::Accessor& a = m.accessors[static_cast<std::size_t>(index)];
    // Sparse accessors keep replacement values elsewhere; reading the buffer view alone would give
    // wrong numbers.
    if (a.sparse.isSparse) throw Failure{std::string(what) + " uses a sparse accessor"};
    if (componentsOf(a.type) != components)
        throw Failure{std::string(what) + " has the wrong element type"};
    const int size = gl::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
    // Doubles have a known size but no case in readComponent(), which would turn them into zeros.
    if (size <= 0 || a.componentType == TINYGLTF_COMPONENT_TYPE_DOUBLE)
        throw Failure{std::string(what) + " has an unknown component type"};
    if (a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= m.bufferViews.size())
        throw Failure{std::string(what) + " has no buffer view"};
    const gl::BufferView& v = m.bufferViews[static_cast<std::size_t>(a.bufferView)];
    if (v.buffer < 0 || static_cast<std::size_t>(v.buffer) >= m.buffers.size())
        throw Failure{std::string(what) + " has no buffer"};
    const auto& data = m.buffers[static_cast<std::size_t>(v.buffer)].data;
    const std::size_t element = static_cast<std::size_t>(size) * static_cast<std::size_t>(components);
    // A stride of 0 in the file means the elements are tightly packed.
    const std::size_t stride = v.byteStride > 0 ? v.byteStride : element;
    const std::size_t count = a.count;
    const std::size_t start = v.byteOffset + a.byteOffset;
    if (count > (1u << 24) || stride < element)
        throw Failure{std::string(what) + " is too large or badly laid out"};
    // The last element needs its own bytes, not a full stride. Three positions of 12 bytes at a
    // stride of 32 end at start + 32 * 2 + 12 = start + 76; demanding 96 would refuse valid
    // interleaved files.
    const std::size_t end = count == 0 ? start : start + stride * (count - 1) + element;
    if (end > v.byteOffset + v.byteLength || end > data.size() || start > data.size())
        throw Failure{std::string(what) + " runs past the end of its buffer (a truncated file?)"};
    std::vector<float> out(count * static_cast<std::size_t>(components));
    for (std::size_t i = 0; i < count; ++i)
        for (int c = 0; c < components; ++c)
            out[i * static_cast<std::size_t>(components) + static_cast<std::size_t>(c)] =
                readComponent(&data[start + i * stride + static_cast<std::size_t>(c * size)],
                              a.componentType, a.normalized);
    // Later range checks depend on this: a NaN compares false both ways and would pass as an index
    // or a joint slot.
    for (float f : out)
        if (!std::isfinite(f)) throw Failure{std::string(what) + " holds a number that is not finite"};
    return out;
}

// --- [nodes] -----------------------------------------------------------------

// glTF's axes to the game's: x mirrored.
Vec3 mirror(const Vec3& v) { return {-v.x, v.y, v.z}; }
// The constructor takes w first. Mirroring x reverses turns about y and z but keeps those about x:
// a quarter turn about y, (0.707, 0, 0.707, 0), becomes (0.707, 0, -0.707, 0), the same turn the
// other way.
Quat mirror(const Quat& q) { return Quat(q.w, q.x, -q.y, -q.z); }
// `f` is its own inverse, so this takes a game point to the file's axes, applies `m`, and comes
// back. Products survive it: mirror(a) * mirror(b) equals mirror(a * b), which lets worldOf()
// chain poses that were mirrored one by one.
Mat4 mirror(const Mat4& m) {
    const Mat4 f = glm::scale(Mat4(1.f), Vec3(-1.f, 1.f, 1.f));
    return f * m * f;
}

// A node's place relative to its parent, already in the game's axes. glTF gives either a matrix or
// separate parts; parts the file leaves out keep the defaults of JointPose.
anim::JointPose localPose(const gl::Node& n) {
    anim::JointPose p;
    if (n.matrix.size() == 16) {
        Mat4 m;
        // Both glTF and glm store matrices column by column, so the numbers copy straight across.
        for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(n.matrix[static_cast<std::size_t>(i)]);
        p.translation = Vec3(m[3]);
        // The column lengths are the scale, and dividing by them leaves a pure rotation. With a
        // zero scale there is no direction to recover, so the default rotation stays.
        p.scale = Vec3(glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2])));
        if (p.scale.x > 0.f && p.scale.y > 0.f && p.scale.z > 0.f)
            p.rotation = glm::quat_cast(glm::mat3(Vec3(m[0]) / p.scale.x, Vec3(m[1]) / p.scale.y,
                                                  Vec3(m[2]) / p.scale.z));
    } else {
        if (n.translation.size() == 3)
            p.translation = Vec3(static_cast<float>(n.translation[0]), static_cast<float>(n.translation[1]),
                                 static_cast<float>(n.translation[2]));
        // glTF stores x, y, z, w while the constructor wants w first: the file's [0, 0, 0, 1]
        // becomes Quat(1, 0, 0, 0), no rotation.
        if (n.rotation.size() == 4)
            p.rotation = glm::normalize(Quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                                             static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2])));
        if (n.scale.size() == 3)
            p.scale = Vec3(static_cast<float>(n.scale[0]), static_cast<float>(n.scale[1]),
                           static_cast<float>(n.scale[2]));
    }
    // Scale needs no mirroring: flipping x before and after a scale along the axes cancels out.
    p.translation = mirror(p.translation);
    p.rotation = mirror(p.rotation);
    return p;
}

// Every node's parent (-1 at the top); a node with two parents or a cycle is an error.
std::vector<int> parents(const gl::Model& m) {
    std::vector<int> parent(m.nodes.size(), -1);
    for (std::size_t i = 0; i < m.nodes.size(); ++i)
        for (int c : m.nodes[i].children) {
            // A child that already has a parent is listed twice, by two nodes or by the same one;
            // either way the tree would be ambiguous.
            if (c < 0 || static_cast<std::size_t>(c) >= m.nodes.size() || parent[static_cast<std::size_t>(c)] >= 0 ||
                static_cast<std::size_t>(c) == i)
                throw Failure{"its node tree is malformed (node " + std::to_string(c) + ")"};
            parent[static_cast<std::size_t>(c)] = static_cast<int>(i);
        }
    // Two nodes that name each other as children pass the loop above, as each has one parent. A
    // walk upwards that takes more steps than there are nodes must have come round again.
    // worldOf() and readSkeleton() climb this table without a limit and rely on this check to
    // finish.
    for (std::size_t i = 0; i < m.nodes.size(); ++i) {  // no cycles
        std::size_t steps = 0;
        for (int p = parent[i]; p >= 0; p = parent[static_cast<std::size_t>(p)])
            if (++steps > m.nodes.size()) throw Failure{"its node tree has a cycle"};
    }
    return parent;
}

// Climbs from the node to the top, putting each parent's matrix on the left, so the node's own
// pose is applied first. A node of -1 gives the identity.
Mat4 worldOf(const gl::Model& m, const std::vector<int>& parent, int node) {
    Mat4 w(1.f);
    for (int n = node; n >= 0; n = parent[static_cast<std::size_t>(n)])
        w = anim::toMatrix(localPose(m.nodes[static_cast<std::size_t>(n)])) * w;
    return w;
}

// The skin's joints reordered parents first; `order[i]` is the skin slot of joint i.
anim::Skeleton readSkeleton(const gl::Model& m, const gl::Skin& skin, const std::vector<int>& parent,
                            std::vector<int>& slotOfJoint) {
    const std::size_t n = skin.joints.size();
    if (n == 0) throw Failure{"its skin has no joints"};
    // readPrimitive() narrows joint numbers to one byte, so kMaxJoints must not be raised above
    // 256.
    if (n > static_cast<std::size_t>(anim::kMaxJoints))
        throw Failure{"it has " + std::to_string(n) + " joints, more than the " +
                      std::to_string(anim::kMaxJoints) + " a skinned model may have"};
    // Stays empty when the file gives no matrices; the joints then keep their default inverse
    // bind. Extra matrices are tolerated, too few are not.
    std::vector<float> inverse;
    if (skin.inverseBindMatrices >= 0) {
        inverse = readAccessor(m, skin.inverseBindMatrices, 16, "the skin's inverse bind matrices");
        if (inverse.size() < n * 16) throw Failure{"its skin has too few inverse bind matrices"};
    }
    // Looks up a skin slot by node and tells joints from ordinary nodes in the walks below. A node
    // listed twice is refused along with one out of range, since each joint must have a single
    // slot.
    std::map<int, std::size_t> slotOfNode;
    for (std::size_t i = 0; i < n; ++i) {
        const int node = skin.joints[i];
        if (node < 0 || static_cast<std::size_t>(node) >= m.nodes.size() || slotOfNode.count(node))
            throw Failure{"its skin names a joint node that is not in the file"};
        slotOfNode[node] = i;
    }
    // Depth of each joint within the skin gives a parents-first order.
    std::vector<std::pair<int, std::size_t>> byDepth;
    // Counts just the ancestors that are joints themselves. If slot 0 is a spine and slot 1 the
    // hips above it, the pairs are {1, 0} and {0, 1}; sorted, the hips become joint 0 and the
    // spine joint 1.
    for (std::size_t i = 0; i < n; ++i) {
        int depth = 0;
        for (int p = parent[static_cast<std::size_t>(skin.joints[i])]; p >= 0; p = parent[static_cast<std::size_t>(p)])
            if (slotOfNode.count(p)) ++depth;
        byDepth.push_back({depth, i});
    }
    std::stable_sort(byDepth.begin(), byDepth.end());
    anim::Skeleton s;
    // The two tables are inverses: `slotOfJoint` goes from the new order to the file's,
    // `jointOfSlot` back. Both are filled before the next loop, which looks up parents through the
    // second.
    std::vector<int> jointOfSlot(n);
    slotOfJoint.assign(n, 0);
    for (std::size_t j = 0; j < n; ++j) {
        jointOfSlot[byDepth[j].second] = static_cast<int>(j);
        slotOfJoint[j] = static_cast<int>(byDepth[j].second);
    }
    int top = -1;
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t slot = byDepth[j].second;
        const int node = skin.joints[slot];
        anim::Joint joint;
        joint.name = m.nodes[static_cast<std::size_t>(node)].name;
        joint.rest = localPose(m.nodes[static_cast<std::size_t>(node)]);
        // Climbs past nodes that are not joints to the nearest one that is. That ancestor has a
        // smaller depth, so its number is lower than j and a single forward pass over the joints
        // meets parents before children.
        int p = parent[static_cast<std::size_t>(node)];
        while (p >= 0 && !slotOfNode.count(p)) p = parent[static_cast<std::size_t>(p)];
        joint.parent = p >= 0 ? jointOfSlot[slotOfNode[p]] : -1;
        if (joint.parent < 0) {
            // The skeleton has one `base` matrix for whatever lies above it, so all joints without
            // a parent joint must hang under the same node, or all stand at the top of the tree.
            if (top >= 0 && parent[static_cast<std::size_t>(node)] != parent[static_cast<std::size_t>(top)])
                throw Failure{"its skin's top joints hang under different nodes"};
            top = node;
        }
        // Matrices are stored in the file's slot order, hence `slot` and not `j`. They are
        // mirrored like the vertices and poses, or the bind pose would not cancel out.
        if (!inverse.empty()) {
            Mat4 ib;
            std::memcpy(glm::value_ptr(ib), &inverse[slot * 16], sizeof(float) * 16);
            joint.inverseBind = mirror(ib);
        }
        s.joints.push_back(std::move(joint));
    }
    // `top` is set by now: there is at least one joint and no cycle, so some joint has no joint
    // above it.
    const int above = parent[static_cast<std::size_t>(top)];
    s.base = above >= 0 ? worldOf(m, parent, above) : Mat4(1.f);
    return s;
}

// --- [meshes] ----------------------------------------------------------------

void readMaterial(const gl::Model& m, int index, ModelPart& part) {
    // Plain white is what a primitive gets when it names no material or one that does not exist.
    auto mat = Material::lit(Vec4(1.f));
    if (index >= 0 && static_cast<std::size_t>(index) < m.materials.size()) {
        const gl::Material& g = m.materials[static_cast<std::size_t>(index)];
        mat->name = g.name;
        const auto& f = g.pbrMetallicRoughness.baseColorFactor;
        if (f.size() == 4)
            mat->setColor(Vec4(static_cast<float>(f[0]), static_cast<float>(f[1]), static_cast<float>(f[2]),
                               static_cast<float>(f[3])));
        // The base colour refers to a texture, which refers to an image. When a link is absent the
        // material keeps its colour and goes without a picture.
        const int t = g.pbrMetallicRoughness.baseColorTexture.index;
        if (t >= 0 && static_cast<std::size_t>(t) < m.textures.size()) {
            const int src = m.textures[static_cast<std::size_t>(t)].source;
            if (src >= 0 && static_cast<std::size_t>(src) < m.images.size()) {
                const gl::Image& img = m.images[static_cast<std::size_t>(src)];
                // The bytes are copied unchanged into an RGBA picture, so anything but four 8-bit
                // channels of the exact size is passed over: 2 x 2 pixels must be 16 bytes.
                if (img.width > 0 && img.height > 0 && img.component == 4 && img.bits == 8 &&
                    img.image.size() == static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height) * 4) {
                    auto pic = std::make_shared<Image>(img.width, img.height);
                    pic->rgba = img.image;
                    mat->setMainTexture(std::shared_ptr<const Image>(pic));
                }
            }
        }
        // Alpha modes other than BLEND are drawn as opaque.
        mat->transparent = g.alphaMode == "BLEND";
    }
    part.material = mat;
}

// One triangle primitive into a flat mesh moved by `place` (rigid models, the
// game's axes) or with its joints (skinned models, `jointOfSlot` maps the
// file's joint slots to the skeleton's joints).
void readPrimitive(const gl::Model& m, const gl::Primitive& prim, const Mat4& place,
                   const std::vector<int>* jointOfSlot, Mesh& out) {
    // `out` stays empty here, and parseModel() leaves such parts out.
    if (prim.mode != TINYGLTF_MODE_TRIANGLES) return;  // points and lines are not drawn
    auto attr = [&](const char* name) {
        auto it = prim.attributes.find(name);
        return it == prim.attributes.end() ? -1 : it->second;
    };
    if (attr("POSITION") < 0) throw Failure{"a mesh has no positions"};
    const std::vector<float> pos = readAccessor(m, attr("POSITION"), 3, "a mesh's positions");
    const std::size_t n = pos.size() / 3;
    std::vector<float> nrm, col, uv, jnt, wgt;
    if (attr("NORMAL") >= 0) nrm = readAccessor(m, attr("NORMAL"), 3, "a mesh's normals");
    if (attr("TEXCOORD_0") >= 0) uv = readAccessor(m, attr("TEXCOORD_0"), 2, "a mesh's uvs");
    int colorComponents = 4;
    if (int c = attr("COLOR_0"); c >= 0 && static_cast<std::size_t>(c) < m.accessors.size()) {
        // Colours may be RGB or RGBA. Any other type is asked for as four components, so
        // readAccessor() rejects it.
        colorComponents = componentsOf(m.accessors[static_cast<std::size_t>(c)].type) == 3 ? 3 : 4;
        col = readAccessor(m, c, colorComponents, "a mesh's colours");
    }
    const bool skinned = jointOfSlot && attr("JOINTS_0") >= 0 && attr("WEIGHTS_0") >= 0;
    if (skinned) {
        jnt = readAccessor(m, attr("JOINTS_0"), 4, "a mesh's joints");
        wgt = readAccessor(m, attr("WEIGHTS_0"), 4, "a mesh's weights");
    }
    // An empty list means the attribute is absent, which is fine; one that is present must cover
    // all `n` vertices, because the loop below indexes it without further checks.
    auto sized = [n](const std::vector<float>& v, std::size_t k) { return v.empty() || v.size() == n * k; };
    if (!sized(nrm, 3) || !sized(uv, 2) || !sized(col, static_cast<std::size_t>(colorComponents)) ||
        !sized(jnt, 4) || !sized(wgt, 4))
        throw Failure{"a mesh's attributes differ in length"};

    std::vector<std::uint32_t> indices;
    if (prim.indices >= 0) {
        for (float f : readAccessor(m, prim.indices, 1, "a mesh's indices")) {
            // Indices arrive as floats, which are exact up to 2^24. readAccessor() allows no more
            // vertices than that, so each index that passes here is exact.
            if (f < 0.f || f >= static_cast<float>(n)) throw Failure{"a mesh's index is out of range"};
            indices.push_back(static_cast<std::uint32_t>(f));
        }
    } else {
        // Without an index list, each three vertices in a row form a triangle.
        for (std::size_t i = 0; i < n; ++i) indices.push_back(static_cast<std::uint32_t>(i));
    }
    // Drops the rest of an incomplete triangle: 8 indices become 6.
    indices.resize(indices.size() / 3 * 3);
    // Mirroring x turns every triangle inside out: swap two corners so each
    // faces its normal's side again (the game's winding rule, mesh.h).
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) std::swap(indices[t + 1], indices[t + 2]);
    // Triangles in the order the GPU's vertex cache likes best.
    if (!indices.empty())
        meshopt_optimizeVertexCache(indices.data(), indices.data(), indices.size(), n);

    // `place` is in the game's axes already (worldOf mirrors each node).
    const Mat4 toGame = place;
    // Normals need the inverse transpose so that uneven node scaling does not tilt them off their
    // surface.
    const glm::mat3 normalToGame = glm::transpose(glm::inverse(glm::mat3(place)));
    // Writes a separate vertex for each index, as the flat triangle list of Mesh requires: a quad
    // of 4 vertices and 6 indices becomes 6 vertices. Positions are mirrored first and placed
    // second, because `place` expects the game's axes.
    for (std::uint32_t i : indices) {
        const Vec3 p = mirror(Vec3(pos[i * 3], pos[i * 3 + 1], pos[i * 3 + 2]));
        out.positions.push_back(Vec3(toGame * Vec4(p, 1.f)));
        if (!nrm.empty())
            out.normals.push_back(glm::normalize(normalToGame * mirror(Vec3(nrm[i * 3], nrm[i * 3 + 1], nrm[i * 3 + 2]))));
        // glTF measures v from the top of the picture, Mesh from the bottom, so 0.25 becomes 0.75.
        out.uvs.push_back(uv.empty() ? Vec2(0.f) : Vec2(uv[i * 2], 1.f - uv[i * 2 + 1]));
        // White is written out in full because mergePlainParts() walks the colours to apply the
        // tint; an empty list there would leave the merged streams out of step.
        if (col.empty())
            out.colors.push_back(Vec4(1.f));
        else {
            const std::size_t k = static_cast<std::size_t>(colorComponents);
            out.colors.push_back(Vec4(col[i * k], col[i * k + 1], col[i * k + 2], k == 4 ? col[i * k + 3] : 1.f));
        }
        if (skinned) {
            glm::u8vec4 j(0);
            Vec4 w(wgt[i * 4], wgt[i * 4 + 1], wgt[i * 4 + 2], wgt[i * 4 + 3]);
            for (int c = 0; c < 4; ++c) {
                // The file counts joints by skin slot, the skeleton in its parents-first order, so
                // each number is translated. The range check covers all four slots, including
                // those with zero weight.
                const float slot = jnt[i * 4 + static_cast<std::size_t>(c)];
                if (slot < 0.f || slot >= static_cast<float>(jointOfSlot->size()))
                    throw Failure{"a vertex names a joint the skin does not have"};
                j[c] = static_cast<std::uint8_t>((*jointOfSlot)[static_cast<std::size_t>(slot)]);
            }
            // Makes the weights sum to 1: four weights of 0.5 become 0.25 each. A vertex without
            // usable weights follows its first joint completely, since dividing by a sum near 0
            // would blow up.
            const float sum = w.x + w.y + w.z + w.w;
            w = sum > 1e-6f ? w / sum : Vec4(1.f, 0.f, 0.f, 0.f);
            out.joints.push_back(j);
            out.weights.push_back(w);
        }
    }
    // Files without normals get face normals.
    if (nrm.empty()) {
        // Runs after the corners were swapped and placed, so the normals match the final winding.
        // `out` started empty, so the count of normals marks the first triangle still without
        // them.
        for (std::size_t t = out.normals.size(); t + 2 < out.positions.size(); t += 3) {
            const Vec3 a = out.positions[t], b = out.positions[t + 1], c = out.positions[t + 2];
            const Vec3 f = math::normalizedOrZero(glm::cross(b - a, c - a));
            out.normals.insert(out.normals.end(), 3, f);
        }
    }
}

// --- [clips] -----------------------------------------------------------------

anim::Clip readClip(const gl::Model& m, const gl::Animation& a, const std::map<int, int>& jointOfNode) {
    // `jointOfNode` turns the nodes that channels target into joint numbers. Channels for other
    // nodes or for morph weights are skipped, so a clip can end up with no channels.
    anim::Clip clip;
    clip.name = a.name;
    for (const gl::AnimationChannel& ch : a.channels) {
        auto joint = jointOfNode.find(ch.target_node);
        if (joint == jointOfNode.end()) continue;  // animates something that is not a joint
        if (ch.sampler < 0 || static_cast<std::size_t>(ch.sampler) >= a.samplers.size())
            throw Failure{"clip \"" + a.name + "\" names a sampler it does not have"};
        const gl::AnimationSampler& s = a.samplers[static_cast<std::size_t>(ch.sampler)];
        anim::Channel c;
        c.joint = joint->second;
        // Numbers per key: three for translation and scale, four for a rotation.
        int k = 3;
        if (ch.target_path == "translation")
            c.path = anim::Channel::Path::Translation;
        else if (ch.target_path == "rotation")
            c.path = anim::Channel::Path::Rotation, k = 4;
        else if (ch.target_path == "scale")
            c.path = anim::Channel::Path::Scale;
        else
            continue;  // morph weights
        c.times = readAccessor(m, s.input, 1, "a clip's times");
        const std::vector<float> v = readAccessor(m, s.output, k, "a clip's values");
        // Cubic keys store three entries each, of which the value alone is kept. For rotation key
        // 1 reading starts at (1 * 3 + 1) * 4 = 16, past the first key's 12 numbers and the
        // second's in-tangent.
        const bool cubic = s.interpolation == "CUBICSPLINE";
        const std::size_t per = cubic ? 3 : 1;  // in-tangent, value, out-tangent
        if (c.times.empty() || v.size() != c.times.size() * static_cast<std::size_t>(k) * per)
            throw Failure{"clip \"" + a.name + "\" has keys and values that do not match"};
        // Equal times are accepted. The order also makes back() the latest key, which the clip
        // length below relies on.
        for (std::size_t i = 1; i < c.times.size(); ++i)
            if (c.times[i] < c.times[i - 1]) throw Failure{"clip \"" + a.name + "\" has keys out of order"};
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            const float* e = &v[(i * per + (cubic ? 1 : 0)) * static_cast<std::size_t>(k)];
            if (c.path == anim::Channel::Path::Rotation) {
                // Keys get the same mirroring as rest poses in localPose(), or an animated joint
                // would turn the opposite way from its resting one. They are stored as x, y, z, w.
                Quat q = glm::normalize(Quat(e[3], e[0], e[1], e[2]));
                q = mirror(q);
                c.values.push_back(Vec4(q.x, q.y, q.z, q.w));
            } else if (c.path == anim::Channel::Path::Translation) {
                c.values.push_back(Vec4(mirror(Vec3(e[0], e[1], e[2])), 0.f));
            } else {
                c.values.push_back(Vec4(e[0], e[1], e[2], 0.f));
            }
        }
        // The clip lasts until the last key of its longest channel: channels ending at 1.2 and 2.0
        // give 2.0.
        clip.length = std::max(clip.length, c.times.back());
        clip.channels.push_back(std::move(c));
    }
    return clip;
}

// Parts whose materials are a plain opaque colour become one mesh with the
// colours in its vertices: one draw for the whole model.
void mergePlainParts(Model& model) {
    // Pictures and blending belong to a material and cannot be baked into vertices, so parts that
    // use them stay separate.
    auto plain = [](const ModelPart& p) {
        return !p.material->transparent &&
               std::holds_alternative<std::monostate>(p.material->mainTexture());
    };
    // With fewer than two such parts there is no draw to save.
    if (std::count_if(model.parts.begin(), model.parts.end(), plain) < 2) return;
    // A mix of skinned and rigid parts cannot share a mesh: keep them apart.
    int skinned = 0, rigid = 0;
    for (const ModelPart& p : model.parts)
        if (plain(p)) ++(p.mesh->skinned() ? skinned : rigid);
    // Mesh::skinned() needs joints for all vertices, so in a mixed mesh the skinned parts would
    // lose their animation.
    if (skinned > 0 && rigid > 0) return;
    ModelPart merged;
    merged.mesh = std::make_shared<Mesh>();
    merged.material = Material::lit(Vec4(1.f));
    merged.material->name = "Vertex colours";
    std::vector<ModelPart> kept;
    for (ModelPart& p : model.parts) {
        if (!plain(p)) {
            kept.push_back(std::move(p));
            continue;
        }
        Mesh& to = *merged.mesh;
        const Mesh& from = *p.mesh;
        // The part's colour moves into its vertices, as the merged material is white and vertex
        // colours multiply it: a white vertex of a red part becomes red.
        const Vec4 tint = p.material->color();
        // Parts can simply be joined end to end because they are flat lists without indices to
        // shift. readPrimitive() gave each part one normal, uv and colour per position, so the
        // streams stay aligned.
        to.positions.insert(to.positions.end(), from.positions.begin(), from.positions.end());
        to.normals.insert(to.normals.end(), from.normals.begin(), from.normals.end());
        to.uvs.insert(to.uvs.end(), from.uvs.begin(), from.uvs.end());
        for (const Vec4& c : from.colors) to.colors.push_back(c * tint);
        to.joints.insert(to.joints.end(), from.joints.begin(), from.joints.end());
        to.weights.insert(to.weights.end(), from.weights.begin(), from.weights.end());
    }
    // The positions were inserted directly, past addTriangle(), so the box is still empty here.
    merged.mesh->recalculateBounds();
    // The merged part goes first; the others keep their order behind it.
    kept.insert(kept.begin(), std::move(merged));
    model.parts = std::move(kept);
}

}  // namespace

// Returns null and fills `error` on failure; on success `error` is left as it was.
std::shared_ptr<Model> parseModel(std::span<const std::uint8_t> bytes, std::string_view name,
                                  std::string& error) {
    gl::Model g;
    gl::TinyGLTF reader;
    std::string err, warn;
    if (bytes.size() < 20) {
        error = "it is too short to be a glTF binary file (" + std::to_string(bytes.size()) + " bytes)";
        return nullptr;
    }
    if (!reader.LoadBinaryFromMemory(&g, &err, &warn, bytes.data(), static_cast<unsigned int>(bytes.size()), "",
                                     gl::REQUIRE_VERSION | gl::REQUIRE_ACCESSORS | gl::REQUIRE_BUFFERS |
                                         gl::REQUIRE_BUFFER_VIEWS)) {
        // The reader's message may span several lines; trimming the end and replacing line breaks
        // lets it fit in a single log line.
        error = "it is not a readable glTF binary file: " + (err.empty() ? std::string("no detail") : err);
        while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
        std::replace(error.begin(), error.end(), '\n', ' ');
        return nullptr;
    }
    auto model = std::make_shared<Model>();
    model->file = std::string(name);
    // A Failure from any reader ends the whole load, and the half-built model is dropped with it.
    try {
        const std::vector<int> parent = parents(g);
        // The first skin drives every skinned mesh (the game's models have one).
        std::vector<int> slotOfJoint, jointOfSlot;
        // Filled from the skin for two uses: `jointOfSlot` translates vertex joints, `jointOfNode`
        // translates animation targets. Turning slotOfJoint {2, 0, 1} around gives jointOfSlot {1,
        // 2, 0}.
        std::map<int, int> jointOfNode;
        if (!g.skins.empty()) {
            const gl::Skin& skin = g.skins.front();
            model->skeleton = readSkeleton(g, skin, parent, slotOfJoint);
            jointOfSlot.assign(slotOfJoint.size(), 0);
            for (std::size_t j = 0; j < slotOfJoint.size(); ++j) {
                jointOfSlot[static_cast<std::size_t>(slotOfJoint[j])] = static_cast<int>(j);
                jointOfNode[skin.joints[static_cast<std::size_t>(slotOfJoint[j])]] = static_cast<int>(j);
            }
        }
        // Goes through all nodes, whatever scene they belong to. A mesh used by two nodes is read
        // twice, since each copy has its node's placement baked into its vertices.
        for (std::size_t ni = 0; ni < g.nodes.size(); ++ni) {
            const gl::Node& node = g.nodes[ni];
            if (node.mesh < 0) continue;
            if (static_cast<std::size_t>(node.mesh) >= g.meshes.size()) throw Failure{"a node names a mesh that is not in the file"};
            // Needs a skeleton as well as the node's own reference to a skin; without both, the
            // mesh is treated as rigid.
            const bool skinned = node.skin >= 0 && model->skinned();
            // A skinned mesh is placed by its joints; a rigid one by its node.
            const Mat4 place = skinned ? Mat4(1.f) : worldOf(g, parent, static_cast<int>(ni));
            for (const gl::Primitive& prim : g.meshes[static_cast<std::size_t>(node.mesh)].primitives) {
                ModelPart part;
                part.mesh = std::make_shared<Mesh>();
                readPrimitive(g, prim, place, skinned ? &jointOfSlot : nullptr, *part.mesh);
                if (part.mesh->positions.empty()) continue;
                part.mesh->recalculateBounds();
                // A part has vertices by this point, so its box is not empty, and its two extreme
                // corners are enough to take in all of it. Skinned parts count in their bind pose.
                model->bounds.include(part.mesh->bounds().min);
                model->bounds.include(part.mesh->bounds().max);
                readMaterial(g, prim.material, part);
                model->parts.push_back(std::move(part));
            }
        }
        if (model->parts.empty()) throw Failure{"it holds no triangles"};
        // Has to follow the loop, as it compares all the parts. The model's bounds stay right,
        // because merging moves no vertices.
        mergePlainParts(*model);
        // Clips address joints, so without a skeleton there is nothing for them to drive.
        for (const gl::Animation& a : g.animations)
            if (model->skinned()) model->clips.push_back(readClip(g, a, jointOfNode));
    } catch (const Failure& f) {
        error = f.what;
        return nullptr;
    }
    return model;
}

// --- [loading] ---------------------------------------------------------------

std::shared_ptr<Model> standInModel(std::string_view file, const Vec3& size) {
    auto model = std::make_shared<Model>();
    model->file = std::string(file);
    model->standIn = true;
    ModelPart part;
    part.mesh = std::make_shared<Mesh>();
    // The box is centred on the origin, so it is raised by half its height to stand on y = 0: a
    // height of 2 spans 0 to 2.
    part.mesh->append(*meshes::box(size), glm::translate(Mat4(1.f), Vec3(0.f, size.y * 0.5f, 0.f)));
    part.mesh->recalculateBounds();
    part.material = Material::lit(Vec4(1.f, 0.f, 1.f, 1.f));
    model->bounds = part.mesh->bounds();
    model->parts.push_back(std::move(part));
    return model;
}

std::shared_ptr<const Model> loadModel(const std::filesystem::path& file, Log& log) {
    std::ifstream in(file, std::ios::binary);
    std::string error;
    std::shared_ptr<Model> model;
    if (!in) {
        error = "the file is missing or cannot be read";
    } else {
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        model = parseModel(bytes, file.string(), error);
    }
    if (model) return model;
    log.error("model \"" + file.string() + "\": " + error + "; drawing a stand-in box");
    return standInModel(file.string());
}

const std::filesystem::path& modelDirectory() {
    // Chosen on the first call and kept for the life of the process, so a directory that appears
    // later is not noticed. The error code keeps a failed lookup from throwing and leads to the
    // installed path.
    static const std::filesystem::path dir = [] {
        // The source tree while it is there (builds and tests), else the installed copy.
        std::error_code ec;
        const std::filesystem::path source = TQ_SOURCE_MODEL_DIR;
        if (std::filesystem::is_directory(source, ec)) return source;
        return std::filesystem::path(TQ_INSTALLED_MODEL_DIR);
    }();
    return dir;
}

std::shared_ptr<const Model> model(std::string_view name, Log& log) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const Model>, std::less<>> cache;
    // Held during the load as well, so two threads asking for the same model do not read it twice;
    // requests for other models wait meanwhile. The mutex is not recursive, so nothing called
    // during a load, the log included, may call model() again.
    std::lock_guard lock(mutex);
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    auto m = loadModel(modelDirectory() / (std::string(name) + ".glb"), log);
    cache.emplace(std::string(name), m);
    return m;
}

}  // namespace tq::render
