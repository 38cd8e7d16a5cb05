// Contents
//   [mesh]     loading tiles into Detour, queries on the mesh
//   [bake]     scene geometry, cache, bake
//   [agents]   joining and leaving the crowd, path requests
//   [frame]    steering, moving and turning the agents' objects
#include "platform/nav/nav_world.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_bake.h"
#include "platform/nav/nav_cache.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/frustum.h"

namespace tq {

namespace {

// Size of the node pool for the query made in load(). A search that runs out of nodes before the
// goal gives a partial result, which requestPath() treats as unreachable.
constexpr int kQueryNodes = 8192;
// A longer way is cut at its far end, so its last polygon is not the goal's and the path counts as
// partial.
constexpr int kMaxPathPolys = 1024;
constexpr int kMaxCorners = 256;
// Both the upper clamp in paramsFor() and the radius the crowd is built for in newCrowd(); the two
// have to agree, as Detour sizes its neighbour grid by it.
constexpr float kMaxAgentRadius = 2.f;
constexpr float kSnapExtents[3] = {2.f, 3.f, 2.f};  // destinations and path ends
// Added to the stopping distance in simulate(), so an agent with a stopping distance of 0 still
// arrives despite rounding.
constexpr float kArrival = 0.05f;                   // metres
constexpr float kMovedByHand = 1e-3f;               // metres
constexpr float kTurnBelowSpeed = 0.1f;             // metres per second

// Detour objects come from Detour's own allocator, so the smart pointers must give them back
// through its free functions and not through delete.
struct MeshDeleter {
    void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
};
struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};
struct CrowdDeleter {
    void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};

Vec3 toVec(const float* p) { return {p[0], p[1], p[2]}; }
void toArr(const Vec3& v, float* p) {
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
}
bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
// The detail bits of a Detour status, in words ("failed" when it has none).
std::string statusWords(dtStatus st) {
    static constexpr struct {
        dtStatus bit;
        const char* words;
    } kDetails[] = {
        {DT_WRONG_MAGIC, "wrong magic number"},
        {DT_WRONG_VERSION, "wrong version"},
        {DT_OUT_OF_MEMORY, "out of memory"},
        {DT_INVALID_PARAM, "invalid parameter"},
        {DT_BUFFER_TOO_SMALL, "buffer too small"},
        {DT_OUT_OF_NODES, "out of search nodes"},
        {DT_PARTIAL_RESULT, "partial result"},
        {DT_ALREADY_OCCUPIED, "tile place already taken"},
    };
    std::string out;
    // Several bits are joined with commas: wrong magic and invalid parameter give "wrong magic
    // number, invalid parameter".
    for (const auto& d : kDetails)
        if (dtStatusDetail(st, d.bit)) out += (out.empty() ? "" : ", ") + std::string(d.words);
    return out.empty() ? "failed" : out;
}

// Height is ignored: from (0, 0, 0) to (3, 5, 4) is 5. Arrival is judged this way, so a small
// height difference between agent and destination cannot hold it up.
float flatDistance(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

// Along the agent's known corners to the end of its path, or -1 when the
// corners do not reach the end yet.
float distanceByCorners(const dtCrowdAgent& ag) {
    // The crowd keeps just the next few corners of a way, and the end flag on the last one tells
    // that they cover the rest. The count is tested first, as index ncorners - 1 needs at least
    // one.
    if (ag.ncorners == 0 || !(ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)) return -1.f;
    float d = 0.f;
    const float* from = ag.npos;
    for (int i = 0; i < ag.ncorners; ++i) {
        d += dtVdist2D(from, &ag.cornerVerts[i * 3]);
        from = &ag.cornerVerts[i * 3];
    }
    return d;
}

}  // namespace

float NavPath::length() const {
    float d = 0.f;
    // Starts at the second corner, so a path with no corner or a single one has length 0.
    for (std::size_t i = 1; i < corners.size(); ++i) d += glm::distance(corners[i - 1], corners[i]);
    return d;
}

// Mesh, query and crowd are declared in this order so that they are destroyed in the opposite one:
// the query and the crowd both hold pointers to the mesh.
struct NavWorld::Impl {
    std::unique_ptr<dtNavMesh, MeshDeleter> mesh;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
    dtQueryFilter filter;
    int capacity = 0;
    int reserved = 0;     // room asked for (reserveAgents)
    int levelAgents = 0;  // what the level holds and brings (sceneBuilt)
    int members = 0;      // agents in the crowd
    // As long as the capacity while there is a crowd, with null for a free slot. The pointers own
    // nothing; leave() clears an agent's entry.
    std::vector<NavAgent*> byIndex;      // crowd slot -> agent
    std::vector<Ref<NavAgent>> enabled;  // every enabled agent, on the mesh or not; null = left
    // Null entries in `enabled` made by agentDisabled() since the list was last packed.
    std::size_t enabledHoles = 0;
    int polygons = 0;
    int tiles = 0;

    // Empty when the mesh went in; else what Detour refused, in words.
    std::string load(const nav::TiledMesh& tm);
    // Returns 0 without a mesh, for a point that is not finite, or when no polygon lies in the box
    // of half size `ext`. onMesh is then left alone.
    dtPolyRef nearest(const Vec3& p, const float* ext, Vec3& onMesh) const {
        if (!query || !finite(p)) return 0;
        float c[3], out[3];
        toArr(p, c);
        dtPolyRef ref = 0;
        if (dtStatusFailed(query->findNearestPoly(c, ext, &filter, &ref, out))) return 0;
        if (ref) onMesh = toVec(out);
        return ref;
    }
};

// --- [mesh] ------------------------------------------------------------------

std::string NavWorld::Impl::load(const nav::TiledMesh& tm) {
    // Users of the old mesh go before the mesh does. The agents still carry their old crowd
    // indices after this, so the caller has to follow up with rebuildCrowd().
    crowd.reset();
    query.reset();
    mesh.reset(dtAllocNavMesh());
    polygons = tiles = 0;
    dtNavMeshParams p{};
    dtVcopy(p.orig, tm.origin);
    // Tiles are square. Detour divides by their size to find a tile, so a mesh without tiles,
    // whose width is 0, gets 1 instead.
    p.tileWidth = p.tileHeight = tm.tileWidth > 0.f ? tm.tileWidth : 1.f;
    p.maxTiles = tm.maxTiles;
    p.maxPolys = tm.maxPolys;
    std::string problem;
    if (!mesh) problem = "no memory for the mesh";
    // From here on the first problem found skips the remaining steps and is the one returned.
    dtStatus st = problem.empty() ? mesh->init(&p) : DT_FAILURE;
    if (problem.empty() && dtStatusFailed(st)) problem = "mesh: " + statusWords(st);
    for (std::size_t i = 0; i < tm.tiles.size() && problem.empty(); ++i) {
        const auto& t = tm.tiles[i];
        // The mesh needs its own copy from dtAlloc: DT_TILE_FREE_DATA makes it free the block with
        // dtFree, and addTile() writes links into it. The caller's tiles stay untouched, and
        // bake() may still write them to the cache.
        auto* data =
            static_cast<unsigned char*>(dtAlloc(static_cast<int>(t.size()), DT_ALLOC_PERM));
        if (!data) {
            problem = "tile " + std::to_string(i) + ": out of memory";
            break;
        }
        std::memcpy(data, t.data(), t.size());
        st = mesh->addTile(data, static_cast<int>(t.size()), DT_TILE_FREE_DATA, 0, nullptr);
        if (dtStatusFailed(st)) {
            // The mesh owns the block just when addTile() succeeds, so a refused one is freed
            // here.
            dtFree(data);
            problem = "tile " + std::to_string(i) + ": " + statusWords(st);
        }
    }
    if (problem.empty()) {
        query.reset(dtAllocNavMeshQuery());
        st = query ? query->init(mesh.get(), kQueryNodes) : DT_FAILURE | DT_OUT_OF_MEMORY;
        if (dtStatusFailed(st)) problem = "search: " + statusWords(st);
    }
    if (!problem.empty()) {
        // A half-loaded mesh is not kept. Without one, searches find nothing and makeCrowd() makes
        // no crowd.
        query.reset();
        mesh.reset();
        return problem;
    }
    // A const pointer is needed because Detour's non-const getTile() is private.
    const dtNavMesh* m = mesh.get();
    for (int i = 0; i < m->getMaxTiles(); ++i) {
        const dtMeshTile* tile = m->getTile(i);
        // The mesh has room for maxTiles tiles, and places without a tile have no header.
        if (!tile || !tile->header) continue;
        ++tiles;
        polygons += tile->header->polyCount;
    }
    return {};
}

// A mesh that loaded but has no polygons counts as none. Asking does not start a bake.
bool NavWorld::hasMesh() const { return impl_->polygons > 0; }

bool NavWorld::samplePosition(const Vec3& point, float maxDistance, Vec3& onMesh) const {
    // Written as a negation so that NaN is refused along with zero and negative distances.
    if (!(maxDistance > 0.f)) return false;
    // After a level unloads the mesh is out of date until something needs it, so even a const
    // query may have to bake first.
    const_cast<NavWorld*>(this)->ensureBaked();
    float ext[3] = {maxDistance, maxDistance, maxDistance};
    Vec3 found(0.f);
    if (!impl_->nearest(point, ext, found)) return false;
    onMesh = found;
    return true;
}

NavPath NavWorld::calculatePath(const Vec3& from, const Vec3& to) const {
    const_cast<NavWorld*>(this)->ensureBaked();
    NavPath path;
    Vec3 start(0.f), end(0.f);
    dtPolyRef s = impl_->nearest(from, kSnapExtents, start);
    dtPolyRef e = impl_->nearest(to, kSnapExtents, end);
    // With either end farther from the mesh than kSnapExtents allows, the path comes back without
    // corners.
    if (!s || !e) return path;
    float sp[3], ep[3];
    toArr(start, sp);
    toArr(end, ep);
    std::vector<dtPolyRef> polys(kMaxPathPolys);
    int n = 0;
    dtStatus st =
        impl_->query->findPath(s, e, sp, ep, &impl_->filter, polys.data(), &n, kMaxPathPolys);
    if (dtStatusFailed(st) || n == 0) return path;
    // Complete means the last polygon found is the goal's own. A search that could not get there
    // succeeds too, but ends at the polygon nearest the goal.
    bool complete =
        polys[static_cast<std::size_t>(n - 1)] == e && !dtStatusDetail(st, DT_PARTIAL_RESULT);
    // The end moves to the point of the last reached polygon that is nearest the goal, so that the
    // corners stop where the way does.
    if (!complete)
        impl_->query->closestPointOnPoly(polys[static_cast<std::size_t>(n - 1)], ep, ep, nullptr);
    std::vector<float> corners(kMaxCorners * 3);
    int nc = 0;
    impl_->query->findStraightPath(sp, ep, polys.data(), n, corners.data(), nullptr, nullptr, &nc,
                                   kMaxCorners);
    for (int i = 0; i < nc; ++i)
        path.corners.push_back(toVec(&corners[static_cast<std::size_t>(i * 3)]));
    path.status = complete ? NavPath::Status::Complete : NavPath::Status::Partial;
    return path;
}

std::size_t NavWorld::agentCount() const { return static_cast<std::size_t>(impl_->members); }

std::size_t NavWorld::crowdCapacity() const {
    // The capacity number outlives a crowd that could not be made, so it counts only while there
    // is one.
    return impl_->crowd ? static_cast<std::size_t>(impl_->capacity) : 0;
}

std::size_t NavWorld::unwatchedCount() const {
    std::size_t n = 0;
    for (const NavAgent* a : impl_->byIndex) n += a && a->unwatched_ ? 1 : 0;
    return n;
}

// --- [bake] ------------------------------------------------------------------

NavWorld& NavWorld::of(Engine& engine) {
    return systemOf<NavWorld>(engine);
}

NavWorld::NavWorld(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>()) {
    // Detour passes a polygon when it shares a flag with the include set and none with the exclude
    // set, so one with no flags is never walked on. The crowd steers by its own filter 0, left at
    // the same defaults; changing one without the other would make requestPath() approve ways the
    // crowd does not take.
    impl_->filter.setIncludeFlags(0xffff);
    impl_->filter.setExcludeFlags(0);
}

NavWorld::~NavWorld() {
    // Agents may outlive this system, so they are cut loose from it and from their crowd slots.
    for (auto& a : impl_->enabled)
        if (NavAgent* agent = a.get()) {
            agent->world_ = nullptr;
            agent->crowdIndex_ = -1;
            agent->hasPath_ = false;
        }
}

void NavWorld::ensureBaked() {
    if (!baked_) bake();
}

void NavWorld::sceneUnloading(Engine&) {
    // Just marks the mesh as out of date; the old mesh and crowd stay until the next bake replaces
    // them. Reservations last for one level.
    baked_ = false;
    impl_->reserved = 0;
    impl_->levelAgents = 0;
}

void NavWorld::sceneBuilt(Engine&) {
    // The crowd is made once for the level: room for every agent it holds
    // and for the most its spawn points may bring.
    int n = 0;
    for (const auto& o : engine_.objects()) {
        if (o->destroyPending()) continue;
        n += static_cast<int>(o->getComponents<NavAgent>().size());
        for (const CrowdDemand* d : o->getComponents<CrowdDemand>())
            n += std::max(d->crowdAgents(), 0);
    }
    // Set before bake(), whose rebuildCrowd() sizes the crowd by it.
    impl_->levelAgents = n;
    bake();
}

const NavBakeReport& NavWorld::bake() {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };
    // Set before the work and not after it: rebuildCrowd() below joins agents, join() calls
    // ensureBaked(), and with the flag still false that would start another bake without end.
    baked_ = true;
    report_ = {};

    // 1. The static, solid colliders of the active objects, as triangles.
    nav::BakeGeometry g;
    {
        std::vector<Vec3> vs;
        for (const auto& o : engine_.objects()) {
            if (o->destroyPending() || !o->activeInHierarchy()) continue;
            for (const Collider* c : o->getComponents<Collider>())
                if (c->enabled() && c->isStatic() && !c->isTrigger())
                    c->appendTriangles(vs, g.tris);
        }
        g.verts.reserve(vs.size() * 3);
        for (const Vec3& v : vs) g.verts.insert(g.verts.end(), {v.x, v.y, v.z});
    }
    report_.triangles = g.tris.size() / 3;
    // The key depends on geometry and settings, so a change in either leads to another cache file
    // and the old one is not picked up.
    const std::uint64_t key = nav::bakeKey(g, settings_);

    // 2. The cache, when there is one and it holds this geometry.
    bool loaded = false;
    std::filesystem::path file;
    if (!cacheDir_.empty()) {
        file = nav::cacheFile(cacheDir_, key);
        std::string problem;
        if (auto cached = nav::readCache(file, key, problem)) {
            // A file can pass readCache() and still be refused by Detour; that too ends in a fresh
            // bake.
            const std::string refused = impl_->load(*cached);
            loaded = refused.empty();
            if (!loaded) problem = "Detour refused " + refused;
        }
        // A file that does not exist leaves `problem` empty, so a first run logs nothing here.
        if (!problem.empty())
            engine_.log().info("navigation cache \"" + file.string() + "\" is unusable (" +
                               problem + "); baking the mesh again");
        report_.fromCache = loaded;
    }

    // 3. Otherwise bake, and keep a slow bake for next time.
    if (!loaded) {
        nav::TiledMesh baked = nav::bakeTiles(g, settings_);
        const std::string refused = impl_->load(baked);
        if (!refused.empty()) {
            engine_.log().error("navigation mesh refused by Detour (" + refused +
                                "); agents stay off the mesh");
            // A TiledMesh without tiles loads as a mesh with no polygons, so searches run and find
            // nothing.
            impl_->load(nav::TiledMesh{});
        }
        // Taken before the file is written, so that the writing does not count towards the
        // threshold.
        double took = elapsed();
        if (!file.empty() && took > cacheThreshold_) {
            std::string error;
            report_.wroteCache = nav::writeCache(file, key, baked, error);
            if (!report_.wroteCache) engine_.log().error("navigation cache not written: " + error);
        }
    }
    report_.tiles = impl_->tiles;
    report_.polygons = impl_->polygons;
    report_.seconds = elapsed();
    char line[160];
    std::snprintf(line, sizeof line,
                  "navigation mesh: %d polygons in %d tiles from %zu triangles, %s in %.0f ms",
                  report_.polygons, report_.tiles, report_.triangles,
                  report_.fromCache ? "loaded from the cache" : "baked", report_.seconds * 1000.0);
    engine_.log().info(line);

    // load() dropped the crowd, so the enabled agents need a new one and new slots.
    rebuildCrowd();
    return report_;
}

// --- [agents] ----------------------------------------------------------------

namespace {

dtCrowdAgentParams paramsFor(const NavAgent& a, float maxSpeed, bool unwatched) {
    dtCrowdAgentParams p{};
    p.radius = std::clamp(a.radius, 0.05f, kMaxAgentRadius);
    p.height = std::max(a.height, 0.1f);
    p.maxAcceleration = std::max(a.acceleration, 0.f);
    p.maxSpeed = std::max(maxSpeed, 0.f);
    // Ranges grow with the agent: radius 0.5 looks 6 m around for neighbours and 15 m ahead along
    // its path. Unwatched, the first shrinks to 2 m.
    p.collisionQueryRange = p.radius * 12.f;
    p.pathOptimizationRange = p.radius * 30.f;
    p.separationWeight = 2.f;
    // No per-frame visibility shortcuts: paths come string-pulled from the
    // search already, and the raycast per agent per frame costs the most.
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                    DT_CROWD_OPTIMIZE_TOPO;
    // Index of the avoidance settings that newCrowd() stores at 0; another number here needs its
    // own set there.
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    if (unwatched) {
        // Nobody sees the difference: separation alone keeps it off its
        // close neighbours, and the corridor is optimised when watched again.
        p.collisionQueryRange = p.radius * 4.f;
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_SEPARATION;
    }
    return p;
}

// A crowd of `capacity` slots on `mesh` with our steering settings; null
// when Detour cannot make one.
std::unique_ptr<dtCrowd, CrowdDeleter> newCrowd(int capacity, dtNavMesh* mesh) {
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd(dtAllocCrowd());
    if (!crowd || !crowd->init(capacity, kMaxAgentRadius, mesh)) return nullptr;
    // Cheap adaptive sampling: a few hundred agents fit in a frame's budget.
    dtObstacleAvoidanceParams avoid{};
    avoid.velBias = 0.5f;
    avoid.weightDesVel = 2.f;
    avoid.weightCurVel = 0.75f;
    avoid.weightSide = 0.75f;
    avoid.weightToi = 2.5f;
    avoid.horizTime = 2.5f;
    avoid.gridSize = 33;
    // Five directions on two rings plus the centre make 11 velocities tried per agent, in a single
    // pass as the depth is 1.
    avoid.adaptiveDivs = 5;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 1;
    crowd->setObstacleAvoidanceParams(0, &avoid);
    return crowd;
}

}  // namespace

// Zero asks for no room beyond what makeCrowd() works out itself.
void NavWorld::rebuildCrowd() { makeCrowd(0); }

void NavWorld::makeCrowd(int atLeast) {
    // Everyone leaves, then those enabled join the new crowd where they stand.
    std::vector<std::pair<NavAgent*, bool>> rejoin;  // agent, had a path
    for (auto& r : impl_->enabled)
        if (NavAgent* a = r.get()) {
            // The flag is noted before it is cleared. The destination stays in the agent, which is
            // what the path is asked for again from.
            rejoin.emplace_back(a, a->hasPath_);
            a->crowdIndex_ = -1;
            a->hasPath_ = false;
        }
    impl_->crowd.reset();
    impl_->members = 0;
    impl_->byIndex.clear();
    if (!impl_->mesh) return;
    // The largest of the needs wins. As it is at least the number of enabled agents, join() below
    // cannot find the crowd full and call back into this method.
    impl_->capacity = std::max({kInitialCrowd, static_cast<int>(rejoin.size()), impl_->reserved,
                                impl_->levelAgents, atLeast});
    impl_->crowd = newCrowd(impl_->capacity, impl_->mesh.get());
    if (!impl_->crowd) {
        engine_.log().error("navigation crowd could not start; agents stay off the mesh");
        return;
    }
    // Must have its full length before the joins, which write into it by slot.
    impl_->byIndex.assign(static_cast<std::size_t>(impl_->capacity), nullptr);
    for (auto [a, hadPath] : rejoin)
        if (join(*a) && hadPath) requestPath(*a, a->destination_);
}

void NavWorld::reserveAgents(int agents) {
    // Requests do not add up: 100 and then 60 keep 100. Without a crowd the number waits for the
    // next makeCrowd().
    impl_->reserved = std::max(impl_->reserved, agents);
    if (impl_->crowd && impl_->capacity < agents) makeCrowd(agents);
}

void NavWorld::agentEnabled(NavAgent& agent) {
    agent.enabledSlot_ = static_cast<int>(impl_->enabled.size());
    // Listed before joining, because join() may bake or enlarge the crowd, and both place the
    // agents in this list, the newcomer among them.
    impl_->enabled.emplace_back(&agent);
    join(agent);
}

void NavWorld::agentDisabled(NavAgent& agent) {
    leave(agent);
    // A hole keeps the others' order (the crowd is rebuilt in it) without a
    // walk over every agent; holes go once they are half the list.
    auto& list = impl_->enabled;
    // An agent without a slot has -1, which turns into a huge index here and fails the range test
    // below.
    const auto slot = static_cast<std::size_t>(agent.enabledSlot_);
    agent.enabledSlot_ = -1;
    if (slot >= list.size() || list[slot].get() != &agent) return;
    list[slot] = nullptr;
    // With 10 entries, five holes stay (5 * 2 <= 10) and the sixth triggers packing, which leaves
    // four. The cost is thus spread over many departures.
    if (++impl_->enabledHoles * 2 <= list.size()) return;
    std::erase_if(list, [](const Ref<NavAgent>& r) { return !r; });
    impl_->enabledHoles = 0;
    // Packing moved the agents, so their slot numbers must follow or the next agentDisabled()
    // would miss its entry.
    for (std::size_t i = 0; i < list.size(); ++i) list[i]->enabledSlot_ = static_cast<int>(i);
}

bool NavWorld::join(NavAgent& agent) {
    ensureBaked();
    // Comes after ensureBaked(), since that may have placed this agent along with the others.
    if (agent.crowdIndex_ >= 0) return true;
    if (!impl_->crowd) return false;
    const float d = std::max(agent.placementDistance, 0.01f);
    const float ext[3] = {d, d, d};
    Vec3 onMesh(0.f);
    // Tested before the capacity, so an agent too far from the mesh does not make the crowd grow.
    if (!impl_->nearest(agent.transform().position(), ext, onMesh)) return false;
    if (impl_->members >= impl_->capacity) {
        // More agents than the level said it brings: a crowd with room for
        // twice as many takes everyone in again where they stand.
        const int to = impl_->capacity * 2;
        engine_.log().info("navigation crowd full at " + std::to_string(impl_->capacity) +
                           " agents; made again for " + std::to_string(to));
        makeCrowd(to);
        if (agent.crowdIndex_ >= 0) return true;  // placed with everyone else
        if (!impl_->crowd) return false;
    }
    float p[3];
    toArr(onMesh, p);
    agent.unwatched_ = false;  // newcomers start watched
    const dtCrowdAgentParams params = paramsFor(agent, agent.speed, false);
    const int idx = impl_->crowd->addAgent(p, &params);
    if (idx < 0) return false;
    const dtCrowdAgent* ag = impl_->crowd->getAgent(idx);
    // Detour takes an agent it finds no polygon for and marks it invalid. It is removed again so
    // that it does not hold a slot.
    if (ag->state == DT_CROWDAGENT_STATE_INVALID) {
        impl_->crowd->removeAgent(idx);
        return false;
    }
    impl_->byIndex[static_cast<std::size_t>(idx)] = &agent;
    ++impl_->members;
    agent.crowdIndex_ = idx;
    // Taken from the crowd and not from onMesh, as the crowd settles the position itself. The
    // object's position and placedAt_ must match, or simulate() would take the difference for a
    // move by hand.
    agent.placedAt_ = toVec(ag->npos);
    agent.transform().setPosition(agent.placedAt_);
    return true;
}

// Also fine for an agent outside the crowd. destination_ is kept, so a caller that noted hasPath_
// beforehand can ask for the same path after joining again.
void NavWorld::leave(NavAgent& agent) {
    if (agent.crowdIndex_ >= 0 && impl_->crowd) {
        impl_->crowd->removeAgent(agent.crowdIndex_);
        impl_->byIndex[static_cast<std::size_t>(agent.crowdIndex_)] = nullptr;
        --impl_->members;
    }
    agent.crowdIndex_ = -1;
    agent.hasPath_ = false;
    agent.finalApproach_ = false;
}

bool NavWorld::requestPath(NavAgent& agent, const Vec3& target) {
    // `target` may be a reference to destination_ itself, as when agents rejoin. That works
    // because destination_ gets another value only at the end, after the last use of `target`.
    agent.destination_ = target;
    agent.hasPath_ = false;
    agent.finalApproach_ = false;
    if (agent.crowdIndex_ < 0 || !impl_->crowd) return false;
    dtCrowd& crowd = *impl_->crowd;
    const dtCrowdAgent* ag = crowd.getAgent(agent.crowdIndex_);
    Vec3 end(0.f);
    dtPolyRef e = impl_->nearest(target, kSnapExtents, end);
    dtPolyRef s = ag->corridor.getFirstPoly();
    // When the corridor has no first polygon, the search starts from the polygon nearest the
    // agent.
    if (!s) {
        Vec3 ignored(0.f);
        s = impl_->nearest(toVec(ag->npos), kSnapExtents, ignored);
    }
    // Whether the target can be reached is known now; the crowd then finds
    // its own way there, walking the first stretch while it looks.
    std::vector<dtPolyRef> polys(kMaxPathPolys);
    int n = 0;
    bool reachable = false;
    float ep[3];
    if (e && s) {
        toArr(end, ep);
        dtStatus st = impl_->query->findPath(s, e, ag->npos, ep, &impl_->filter, polys.data(), &n,
                                             kMaxPathPolys);
        reachable = dtStatusSucceed(st) && n > 0 && polys[static_cast<std::size_t>(n - 1)] == e &&
                    !dtStatusDetail(st, DT_PARTIAL_RESULT);
    }
    // ep is filled in just when both ends were found; `reachable` implies that and is tested
    // first.
    if (!reachable || !crowd.requestMoveTarget(agent.crowdIndex_, e, ep)) {
        // A failed request also drops the crowd's earlier target, or the agent would walk on to
        // its old destination with hasPath_ false.
        endPath(agent);
        return false;
    }
    // The point on the mesh replaces the one asked for, because an agent cannot get closer than
    // that and arrival is measured against it.
    agent.destination_ = end;
    agent.hasPath_ = true;
    return true;
}

void NavWorld::cancelPath(NavAgent& agent) { endPath(agent); }

void NavWorld::endPath(NavAgent& agent) {
    agent.hasPath_ = false;
    agent.finalApproach_ = false;
    // The agent stays in the crowd with no target, so others still keep clear of it.
    if (agent.crowdIndex_ >= 0 && impl_->crowd) impl_->crowd->resetMoveTarget(agent.crowdIndex_);
}

float NavWorld::remainingDistance(const NavAgent& agent) const {
    // Zero also stands for "no path", so a caller has to tell that apart from arrival.
    if (!agent.hasPath_ || agent.crowdIndex_ < 0 || !impl_->crowd) return 0.f;
    const dtCrowdAgent* ag = impl_->crowd->getAgent(agent.crowdIndex_);
    // During the final approach the crowd's targetPos holds the velocity passed to
    // requestMoveVelocity(), not a place, so the sum below would be wrong. The last leg is
    // straight anyway.
    if (agent.finalApproach_) return glm::distance(toVec(ag->npos), agent.destination_);
    const dtPathCorridor& c = ag->corridor;
    std::vector<float> corners(kMaxCorners * 3);
    int nc = 0;
    impl_->query->findStraightPath(ag->npos, c.getTarget(), c.getPath(), c.getPathCount(),
                                   corners.data(), nullptr, nullptr, &nc, kMaxCorners);
    float d = 0.f;
    const float* from = ag->npos;
    for (int i = 0; i < nc; ++i) {
        const float* p = &corners[static_cast<std::size_t>(i * 3)];
        d += dtVdist(from, p);
        from = p;
    }
    // While the crowd still looks for the rest of the way, the rest counts
    // as a straight line.
    return d + dtVdist(from, ag->targetPos);
}

bool NavWorld::pathPending(const NavAgent& agent) const {
    // An agent outside the crowd waits for nothing.
    if (agent.crowdIndex_ < 0 || !impl_->crowd) return false;
    const dtCrowdAgent* ag = impl_->crowd->getAgent(agent.crowdIndex_);
    return ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

Vec3 NavWorld::agentVelocity(const NavAgent& agent) const {
    if (agent.crowdIndex_ < 0 || !impl_->crowd) return Vec3(0.f);
    return toVec(impl_->crowd->getAgent(agent.crowdIndex_)->vel);
}

// --- [frame] -----------------------------------------------------------------

void NavWorld::updateWatched() {
    auto& slots = impl_->byIndex;
    // Where the views are: every active camera (its position and its view
    // volume) and the player.
    std::vector<Vec3> eyes;
    std::vector<render::Frustum> views;
    if (cheapWhenUnwatched_) {
        for (const render::Camera* c : render::Camera::allCameras(engine_)) {
            eyes.push_back(c->transform().position());
            views.push_back(
                render::Frustum::fromMatrix(c->projectionMatrix() * c->worldToCameraMatrix()));
        }
        for (const GameObject* p : engine_.findGameObjectsWithTag("Player"))
            eyes.push_back(p->transform().position());
    }
    if (eyes.empty()) {
        // With no view known, or with the saving switched off, nobody may be treated as unseen.
        // This resets the slots at once instead of a share per frame.
        for (NavAgent* a : slots)
            if (a) a->unwatched_ = false;
        return;
    }
    auto watched = [&](const Vec3& p) {
        // Near an eye counts as watched in whatever direction the camera looks, so an agent just
        // behind it does not change its steering when the view turns.
        for (const Vec3& e : eyes)
            if (glm::distance(p, e) <= kWatchedRadius) return true;
        for (const render::Frustum& f : views) {
            bool inside = true;
            // Planes face inward, so a negative value is outside. The margin pushes them outward:
            // an agent a little beyond the edge is already watched when it comes into view.
            for (const Vec4& pl : f.planes)
                if (glm::dot(Vec3(pl), p) + pl.w < -kWatchedMargin) {
                    inside = false;
                    break;
                }
            if (inside) return true;
        }
        return false;
    };
    // A share of the agents each frame; one moves a few metres meanwhile,
    // well within the margin.
    const auto phase = static_cast<std::size_t>(engine_.time().frameCount % kWatchRecheckFrames);
    for (std::size_t i = phase; i < slots.size(); i += kWatchRecheckFrames)
        if (NavAgent* a = slots[i]) a->unwatched_ = !watched(a->transform().position());
}

void NavWorld::simulate(Engine& engine) {
    const float dt = engine.time().deltaTime;
    // A paused game has no time step, and crowd and objects then stay as they are.
    if (!(dt > 0.f) || !impl_->crowd || impl_->members == 0) return;
    dtCrowd& crowd = *impl_->crowd;
    auto& slots = impl_->byIndex;

    // 1. Agents moved by hand are placed again where they were put.
    for (std::size_t i = 0; i < slots.size(); ++i) {
        NavAgent* a = slots[i];
        if (!a || glm::distance(a->transform().position(), a->placedAt_) <= kMovedByHand) continue;
        // leave() clears hasPath_, so it is noted first. leave() also frees a slot, so join() does
        // not find the crowd full and replace the one `crowd` refers to.
        bool hadPath = a->hasPath_;
        leave(*a);
        if (join(*a) && hadPath) requestPath(*a, a->destination_);
    }

    // 2. Who is out of every view (steering cheaply), then the settings to
    // the crowd. On the last straight leg the agent is
    // steered by velocity instead: the crowd's own easing into the end would
    // creep, while this brakes with the agent's acceleration.
    updateWatched();
    for (std::size_t i = 0; i < slots.size(); ++i) {
        NavAgent* a = slots[i];
        if (!a) continue;
        const int idx = static_cast<int>(i);
        const dtCrowdAgent* ag = crowd.getAgent(idx);
        // A stopped agent keeps its path and just gets a top speed of 0, so clearing isStopped
        // lets it walk on.
        const float top = a->isStopped ? 0.f : std::max(a->speed, 0.f);
        // A fifth of the acceleration is held back, so the crowd's own limit can follow the
        // braking curve. The floor of 0.01 keeps the division below away from zero.
        const float braking = 0.8f * std::max(a->acceleration, 0.01f);
        // A single remaining corner that is the end means a straight line to the destination. The
        // flag then stays set until the path ends, is asked for anew or the agent leaves.
        if (a->hasPath_ && !a->finalApproach_ && ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
            ag->ncorners == 1 && (ag->cornerFlags[0] & DT_STRAIGHTPATH_END)) {
            float d = flatDistance(toVec(ag->npos), a->destination_);
            // The braking distance v * v / (2 * braking) is one of the bounds. Speed 4 and
            // acceleration 8 give 16 / 12.8 = 1.25 m; with radius 0.5 and no stopping distance
            // that is the largest, and the approach starts at 1.5 m.
            float reach = std::max({2.f * a->radius, top * top / (2.f * braking),
                                    a->stoppingDistance + 2.f * a->radius});
            a->finalApproach_ = d <= reach + 0.25f;
        }
        if (a->hasPath_ && a->finalApproach_) {
            Vec3 to = a->destination_ - toVec(ag->npos);
            to.y = 0.f;
            float d = glm::length(to);
            float left = std::max(0.f, d - a->stoppingDistance);
            // The speed from which the agent can still stop in the distance left: 0.8 m at braking
            // 6.4 allows 3.2 m/s. The 0.1 keeps it from stalling just short, and min() with `top`
            // comes last so that a stopped agent gets 0.
            float v = std::min(top, std::max(std::sqrt(2.f * braking * left), 0.1f));
            // On the spot there is no direction, and dividing by d would give NaN.
            Vec3 vel = d > 1e-4f ? to / d * v : Vec3(0.f);
            float vv[3];
            toArr(vel, vv);
            // Sent again each frame, as the speed has to fall with the distance left.
            crowd.requestMoveVelocity(idx, vv);
        }
        // Sent each frame, so changes to the agent's public settings and its watched state take
        // effect without a notice.
        dtCrowdAgentParams p = paramsFor(*a, top, a->unwatched_);
        crowd.updateAgentParameters(idx, &p);
    }

    // 3. Steer.
    crowd.update(dt, nullptr);

    // 4. Objects follow their agents and face their motion; arrivals end paths.
    for (std::size_t i = 0; i < slots.size(); ++i) {
        NavAgent* a = slots[i];
        if (!a) continue;
        const dtCrowdAgent* ag = crowd.getAgent(static_cast<int>(i));
        Vec3 pos = toVec(ag->npos);
        Transform& t = a->transform();
        t.setPosition(pos);
        // Recorded with the position just set, or step 1 would take the crowd's own movement for a
        // move by hand next frame.
        a->placedAt_ = pos;
        Vec3 flat(ag->vel[0], 0.f, ag->vel[2]);
        // A nearly still agent is only jostled by its neighbours, and turning to such small
        // velocities would make it twitch.
        if (glm::length(flat) > kTurnBelowSpeed) {
            Quat facing = math::lookRotation(flat);
            // Turns by a limited step: an angularSpeed of 120 with dt 0.05 allows 6 in this frame.
            t.setRotation(math::rotateTowards(t.rotation(), facing, a->angularSpeed * dt));
        }
        if (!a->hasPath_) continue;
        if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
            // The crowd found no way after all; the agent stays where it is without a path.
            endPath(*a);
            continue;
        }
        // Until the crowd has the whole way, its corners end short of it.
        if (!a->finalApproach_ && ag->targetState != DT_CROWDAGENT_TARGET_VALID) continue;
        // Under velocity steering the crowd no longer refreshes its corners, so the final approach
        // measures straight to the destination.
        float left =
            a->finalApproach_ ? flatDistance(pos, a->destination_) : distanceByCorners(*ag);
        // A negative distance means the known corners stop short of the end, which is not an
        // arrival. With stopping distance 0.5 the path ends at 0.55 m.
        if (left >= 0.f && left <= a->stoppingDistance + kArrival) endPath(*a);
    }
}

}  // namespace tq
