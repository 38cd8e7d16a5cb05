#pragma once
// The baked-mesh cache: one file per bake key. Internal to nav.
//
// Layout (little-endian): magic "TQNAVMSH", u32 format, u64 key, the mesh
// parameters, u32 tile count, then per tile u32 size and bytes, and last a
// u64 checksum of everything before it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/nav/nav_bake.h"

namespace tq::nav {

std::filesystem::path cacheFile(const std::filesystem::path& dir, std::uint64_t key);

// Writes through a temporary file and a rename, so a crash never leaves a
// half-written file under the final name. False with `error` set on failure.
bool writeCache(const std::filesystem::path& file, std::uint64_t key, const TiledMesh& mesh,
                std::string& error);

// The mesh, or nothing when the file is missing, damaged or for another key.
std::optional<TiledMesh> readCache(const std::filesystem::path& file, std::uint64_t key,
                                   std::string& problem);

}  // namespace tq::nav
