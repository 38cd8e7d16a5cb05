/*
 * Builds a skinned glTF model in memory and returns it as GLB bytes, so tests can load a model
 * whose poses are known exactly. The chain is put together in order: joint nodes, triangle, joint
 * indices and weights, inverse bind matrices, skin, mesh node, scene and, if wanted, the clip. All
 * numeric data goes through one helper into a single buffer, and the parts refer to each other by
 * index. Node order therefore matters: joints take the first places and the mesh node follows
 * them.
 */
#pragma once
// Small glTF binaries made by the tests themselves (tinygltf's writer): a
// two-joint arm with one clip, or a chain of as many joints as asked.

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace tq::render::test {

// Works on a model it does not own, which must already have its first buffer before anything is
// added.
struct FixtureBuffer {
    tinygltf::Model& m;

    // Appends floats as a new buffer view + accessor; returns the accessor.
    int add(const std::vector<float>& v, int type, int count) {
        // The padding below moves the next block to a multiple of 4, as 4-byte floats need: a
        // buffer of 13 bytes grows to 16 first.
        auto& data = m.buffers[0].data;
        while (data.size() % 4) data.push_back(0);
        const std::size_t start = data.size();
        data.resize(start + v.size() * 4);
        std::memcpy(data.data() + start, v.data(), v.size() * 4);
        tinygltf::BufferView view;
        view.buffer = 0;
        view.byteOffset = start;
        view.byteLength = v.size() * 4;
        m.bufferViews.push_back(view);
        tinygltf::Accessor a;
        a.bufferView = static_cast<int>(m.bufferViews.size() - 1);
        a.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
        a.type = type;
        // This counts elements, not floats: nine floats given as VEC3 are a count of 3.
        a.count = static_cast<std::size_t>(count);
        if (type == TINYGLTF_TYPE_VEC3 && count > 0) {  // POSITION needs its bounds
            // Starting with the limits swapped lets the first vertex set both of them.
            a.minValues = {1e9, 1e9, 1e9};
            a.maxValues = {-1e9, -1e9, -1e9};
            for (int i = 0; i < count; ++i)
                for (int c = 0; c < 3; ++c) {
                    const double x = v[static_cast<std::size_t>(i * 3 + c)];
                    a.minValues[static_cast<std::size_t>(c)] = std::min(a.minValues[static_cast<std::size_t>(c)], x);
                    a.maxValues[static_cast<std::size_t>(c)] = std::max(a.maxValues[static_cast<std::size_t>(c)], x);
                }
        }
        if (type == TINYGLTF_TYPE_SCALAR && count > 0) {
            // First and last are the smallest and largest only when the values rise, so scalar
            // data, here the key times, must be passed in ascending order.
            a.minValues = {v.front()};
            a.maxValues = {v.back()};
        }
        m.accessors.push_back(a);
        return static_cast<int>(m.accessors.size() - 1);
    }
};

inline std::vector<std::uint8_t> toGlb(tinygltf::Model& m) {
    std::ostringstream out;
    tinygltf::TinyGLTF writer;
    // The two flags turn pretty printing off and the binary form on.
    writer.WriteGltfSceneToStream(&m, out, false, true);
    const std::string s = out.str();
    return {s.begin(), s.end()};
}

// A chain of `jointCount` joints, each 1 m above the last (glTF axes), and one
// triangle on the top joint. Clip "Bend": the second joint turns 90 degrees
// about glTF's z from 0 s to 1 s; the first moves 2 m along glTF's +x from 0 s
// to 2 s.
inline std::vector<std::uint8_t> chainGlb(int jointCount, bool withClip = true) {
    tinygltf::Model m;
    m.asset.version = "2.0";
    // This has to come before the first add, which writes into buffer 0.
    m.buffers.resize(1);
    FixtureBuffer b{m};
    // Joint i becomes node i, so the skin, the scene and the clip can use joint numbers as node
    // indices.
    for (int i = 0; i < jointCount; ++i) {
        tinygltf::Node n;
        n.name = i == 0 ? "root" : "joint" + std::to_string(i);
        if (i > 0) n.translation = {0.0, 1.0, 0.0};
        if (i + 1 < jointCount) n.children = {i + 1};
        m.nodes.push_back(n);
    }
    const int top = jointCount - 1;
    const float y = static_cast<float>(top);
    const int pos = b.add({0.f, y, 0.f, 1.f, y, 0.f, 0.f, y + 1.f, 0.f}, TINYGLTF_TYPE_VEC3, 3);
    std::vector<float> joints, weights;
    for (int v = 0; v < 3; ++v) {
        // Each vertex hangs on the top joint alone: its index is in the first slot, with weight 1,
        // and the other slots weigh nothing.
        joints.insert(joints.end(), {static_cast<float>(top), 0.f, 0.f, 0.f});
        weights.insert(weights.end(), {1.f, 0.f, 0.f, 0.f});
    }
    // Joints as floats are not allowed by the format; use unsigned bytes.
    const int jointAcc = b.add(joints, TINYGLTF_TYPE_VEC4, 3);
    {
        // These references point into vectors that a further add could reallocate, so they live
        // only in this block.
        auto& a = m.accessors[static_cast<std::size_t>(jointAcc)];
        auto& view = m.bufferViews[static_cast<std::size_t>(a.bufferView)];
        auto& data = m.buffers[0].data;
        // Each index is packed into one byte at the start of the space its floats took, so indices
        // must stay below 256.
        for (std::size_t i = 0; i < joints.size(); ++i) data[view.byteOffset + i] = static_cast<unsigned char>(joints[i]);
        // The view shrinks from 48 bytes to 12, three vertices of four bytes each; the rest of the
        // space stays in the buffer unused.
        view.byteLength = joints.size();
        a.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    }
    const int wAcc = b.add(weights, TINYGLTF_TYPE_VEC4, 3);
    std::vector<float> inverse;
    for (int i = 0; i < jointCount; ++i)
        inverse.insert(inverse.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -static_cast<float>(i), 0, 1});
    // Matrices are stored column by column, with the move in the last four numbers. Joint i rests
    // at height i, so its inverse moves down by i.
    const int ibm = b.add(inverse, TINYGLTF_TYPE_MAT4, jointCount);
    tinygltf::Skin skin;
    skin.inverseBindMatrices = ibm;
    for (int i = 0; i < jointCount; ++i) skin.joints.push_back(i);
    m.skins.push_back(skin);
    tinygltf::Mesh mesh;
    tinygltf::Primitive prim;
    prim.attributes = {{"POSITION", pos}, {"JOINTS_0", jointAcc}, {"WEIGHTS_0", wAcc}};
    prim.mode = TINYGLTF_MODE_TRIANGLES;
    mesh.primitives.push_back(prim);
    m.meshes.push_back(mesh);
    tinygltf::Node meshNode;
    meshNode.name = "body";
    meshNode.mesh = 0;
    meshNode.skin = 0;
    m.nodes.push_back(meshNode);
    tinygltf::Scene scene;
    // The roots are the first joint and the mesh node, which was added right after the joints and
    // so has index jointCount.
    scene.nodes = {0, jointCount};
    m.scenes.push_back(scene);
    m.defaultScene = 0;
    // The clip turns node 1, which is a joint only if the chain has at least two.
    if (withClip && jointCount >= 2) {
        tinygltf::Animation a;
        a.name = "Bend";
        // A quaternion holds the sine and cosine of half the angle. For 90 degrees both are
        // sqrt(0.5), stored below as x, y, z, w = 0, 0, s, s.
        const float s = std::sqrt(0.5f);
        const int t1 = b.add({0.f, 1.f}, TINYGLTF_TYPE_SCALAR, 2);
        const int r1 = b.add({0.f, 0.f, 0.f, 1.f, 0.f, 0.f, s, s}, TINYGLTF_TYPE_VEC4, 2);
        // This track runs a second longer than the turn, so the clip lasts 2 s and the turn has to
        // hold its last key from 1 s on.
        const int t2 = b.add({0.f, 2.f}, TINYGLTF_TYPE_SCALAR, 2);
        const int p2 = b.add({0.f, 0.f, 0.f, 2.f, 0.f, 0.f}, TINYGLTF_TYPE_VEC3, 2);
        tinygltf::AnimationSampler s1, s2;
        s1.input = t1, s1.output = r1, s1.interpolation = "LINEAR";
        s2.input = t2, s2.output = p2, s2.interpolation = "LINEAR";
        a.samplers = {s1, s2};
        tinygltf::AnimationChannel c1, c2;
        // A channel ties a sampler to one property of one node: sampler 0 turns the second joint,
        // sampler 1 moves the root.
        c1.sampler = 0, c1.target_node = 1, c1.target_path = "rotation";
        c2.sampler = 1, c2.target_node = 0, c2.target_path = "translation";
        a.channels = {c1, c2};
        m.animations.push_back(a);
    }
    return toGlb(m);
}

}  // namespace tq::render::test
