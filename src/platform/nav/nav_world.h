#pragma once
// The scene's navigation mesh and the crowd of agents walking on it (Recast
// bakes, Detour finds paths, DetourCrowd steers and keeps agents apart).
//
// The mesh is baked from the static, non-trigger colliders of the active
// objects (see Collider) when a scene has been built, or on first use. A
// bake slower than the cache threshold is written to the cache directory,
// keyed by a hash of the geometry and the settings; a later bake of the same
// geometry loads it instead. An unreadable or mismatched cache file is
// ignored, baked again and rewritten. No cache directory, no caching.
//
// A scene without walkable geometry bakes an empty mesh: agents stay off it.
// Main thread only (a bake may use worker threads while it runs).

#include <cstddef>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/engine/system.h"
#include "platform/engine/math.h"

namespace tq {

class NavAgent;

// A part that brings agents into its level after the level has loaded (a
// spawn point): the crowd made at the load has room for what each says,
// besides one place for each NavAgent the level holds.
class CrowdDemand {
  public:
    virtual ~CrowdDemand() = default;
    // The most agents it has in the level at once.
    virtual int crowdAgents() const = 0;
};

struct NavBakeSettings {
    float agentRadius = 0.4f;  // clearance kept from walls, metres
    float agentHeight = 1.8f;  // headroom needed, metres
    float agentClimb = 0.4f;   // highest step walked up, metres
    float agentSlope = 45.f;   // steepest walkable slope, degrees
    float cellSize = 0.25f;    // horizontal voxel size, metres [Limit: > 0]
    float cellHeight = 0.2f;   // vertical voxel size, metres [Limit: > 0]
    int tileSize = 64;         // cells along a tile's side [Limit: >= 16]
};

struct NavBakeReport {
    double seconds = 0.0;  // real time the bake (or cache load) took
    bool fromCache = false;
    bool wroteCache = false;
    int tiles = 0;  // tiles holding walkable polygons
    int polygons = 0;
    std::size_t triangles = 0;  // input triangles
};

struct NavPath {
    enum class Status { Complete, Partial, Invalid };
    Status status = Status::Invalid;
    std::vector<Vec3> corners;  // world, metres; first is the start, last the end reached
    float length() const;
};

class NavWorld : public System {
  public:
    // The engine's navigation: created, provided and added as a system
    // (order 100) on first use.
    static NavWorld& of(Engine& engine);
    static constexpr int kSystemOrder = systemOrder::kNavigation;

    explicit NavWorld(Engine& engine);
    ~NavWorld() override;
    NavWorld(const NavWorld&) = delete;
    NavWorld& operator=(const NavWorld&) = delete;

    // Settings of the next bake.
    const NavBakeSettings& settings() const { return settings_; }
    void setSettings(const NavBakeSettings& settings) { settings_ = settings; }
    // Where slow bakes are kept; empty turns caching off.
    void setCacheDirectory(std::filesystem::path dir) { cacheDir_ = std::move(dir); }
    const std::filesystem::path& cacheDirectory() const { return cacheDir_; }
    // Bakes taking longer than this many real seconds are cached (default 0.1).
    void setCacheThreshold(double seconds) { cacheThreshold_ = seconds; }

    // Bakes the mesh from the scene as it is now; enabled agents are placed
    // on the new mesh again.
    const NavBakeReport& bake();
    const NavBakeReport& lastBake() const { return report_; }
    bool hasMesh() const;

    // The nearest mesh point within `maxDistance` metres (each axis) of
    // `point`; false when there is none.
    bool samplePosition(const Vec3& point, float maxDistance, Vec3& onMesh) const;
    // The way from `from` to `to` (both snapped to the mesh within 2 m
    // across, 3 m up or down). Partial: `to` cannot be reached, the path ends
    // as near it as the mesh allows.
    NavPath calculatePath(const Vec3& from, const Vec3& to) const;

    std::size_t agentCount() const;
    // The crowd is made once for a level, when its scene is built, with
    // room for the NavAgents it holds and what its CrowdDemand parts say,
    // and for at least kInitialCrowd. An agent that finds it full has the
    // crowd made again with twice the room (logged): every agent is placed
    // again where it stands and looks for its path again, from rest.
    static constexpr int kInitialCrowd = 64;
    // Room for `agents` agents in this level's crowd: said before the scene
    // is built, it sizes the crowd made then; said later, a crowd with less
    // room is made again (as above). Forgotten when the scene unloads.
    void reserveAgents(int agents);
    // Slots in the crowd (0 before it exists); diagnostics, tests.
    std::size_t crowdCapacity() const;

    // --- agents out of sight steer cheaply. An agent farther than
    // kWatchedRadius metres from every active camera and from the player
    // (the object tagged "Player"), and outside every active camera's view
    // (reflection cameras included) by kWatchedMargin metres, steers without
    // obstacle avoidance or corridor optimisation and minds only its close
    // neighbours; it still moves every frame, so where it is, isOnNavMesh()
    // and hasPath() keep their meaning. Each agent is looked at again every
    // kWatchRecheckFrames frames; newcomers start watched. A scene without
    // cameras or player steers every agent in full.
    static constexpr float kWatchedRadius = 60.f;
    static constexpr float kWatchedMargin = 6.f;
    static constexpr int kWatchRecheckFrames = 4;
    // Agents steering cheaply now (diagnostics, tests, benchmarks).
    std::size_t unwatchedCount() const;
    // Turns the cheap steering off (every agent steers in full) or on.
    void setCheapWhenUnwatched(bool on) { cheapWhenUnwatched_ = on; }

    // --- frame: steer the agents, then move and turn their objects.
    void simulate(Engine& engine) override;
    void sceneUnloading(Engine& engine) override;
    void sceneBuilt(Engine& engine) override;

  private:
    friend class NavAgent;
    struct Impl;

    void ensureBaked();
    // Agent membership and requests; see NavAgent.
    void agentEnabled(NavAgent& agent);
    void agentDisabled(NavAgent& agent);
    bool join(NavAgent& agent);
    void leave(NavAgent& agent);
    bool requestPath(NavAgent& agent, const Vec3& target);
    void cancelPath(NavAgent& agent);
    void endPath(NavAgent& agent);
    float remainingDistance(const NavAgent& agent) const;
    bool pathPending(const NavAgent& agent) const;
    Vec3 agentVelocity(const NavAgent& agent) const;
    // Every enabled agent placed again in a new crowd (the mesh changed).
    void rebuildCrowd();
    // The same with room for at least `atLeast` agents.
    void makeCrowd(int atLeast);
    void updateWatched();

    Engine& engine_;
    std::unique_ptr<Impl> impl_;
    NavBakeSettings settings_;
    std::filesystem::path cacheDir_;
    double cacheThreshold_ = 0.1;
    NavBakeReport report_;
    bool baked_ = false;
    bool cheapWhenUnwatched_ = true;
};

}  // namespace tq
