#pragma once
// Models from glTF 2.0 binary files (.glb): meshes with their materials (base
// colour, a base-colour texture where there is one), a skeleton and its
// animation clips. One loader for every model the game draws.
//
// Files are in glTF's right-handed axes; the loader mirrors x so that a model
// looking along glTF's +z looks along the game's forward (+z, x right) with
// its left and right where they were.
//
// A file that is missing, truncated or malformed, or a skinned model with
// more than anim::kMaxJoints joints, gives a stand-in (a magenta box of the
// asked size) and one log line naming the file and what is wrong: the scene
// goes on.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/skeleton.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace tq {
class Log;
}

namespace tq::render {

struct ModelPart {
    std::shared_ptr<Mesh> mesh;  // skinned when the model has a skeleton
    std::shared_ptr<Material> material;
};

struct Model {
    std::string file;  // as asked for, for messages
    std::vector<ModelPart> parts;
    anim::Skeleton skeleton;  // no joints: a rigid model
    std::vector<anim::Clip> clips;
    Bounds bounds;           // of the bind pose, model space
    bool standIn = false;    // the file could not be used

    bool skinned() const { return !skeleton.joints.empty(); }
    // Null when absent.
    const anim::Clip* clip(std::string_view name) const;
    int clipIndex(std::string_view name) const;
};

// Reads a model from the bytes of a .glb file; null with `error` set when
// they are not a usable model. `name` is used in messages only.
std::shared_ptr<Model> parseModel(std::span<const std::uint8_t> bytes, std::string_view name,
                                  std::string& error);

// The stand-in drawn for a model that could not be loaded: a magenta box
// `size` metres, standing on the origin.
std::shared_ptr<Model> standInModel(std::string_view file, const Vec3& size = Vec3(0.5f));

// Loads `file`; on failure logs one line naming it and what is wrong and
// gives the stand-in.
std::shared_ptr<const Model> loadModel(const std::filesystem::path& file, Log& log);

// The folder the game's models are in: the source tree's data/models while
// it exists, else the installed share folder.
const std::filesystem::path& modelDirectory();

// Models by name ("deer" is <modelDirectory>/deer.glb), loaded once per
// process and shared; a failed load is remembered (one log line per file).
std::shared_ptr<const Model> model(std::string_view name, Log& log);

}  // namespace tq::render
