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
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_bake.h"
#include "platform/nav/nav_cache.h"
#include "platform/nav/nav_nearest.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/frustum.h"

namespace tq {

namespace {

constexpr int kQueryNodes = 8192;
constexpr int kMaxPathPolys = 1024;
constexpr int kMaxCorridorPolys = 256;  // dtCrowd's corridor length
constexpr int kMaxCorners = 256;
constexpr int kInitialCrowd = 64;
constexpr float kMaxAgentRadius = 2.f;
constexpr float kSnapExtents[3] = {2.f, 3.f, 2.f};  // destinations and path ends
constexpr float kArrival = 0.05f;                   // metres
constexpr float kMovedByHand = 1e-3f;               // metres
constexpr float kTurnBelowSpeed = 0.1f;             // metres per second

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
bool same(const float* a, const float* b) { return std::memcmp(a, b, 3 * sizeof(float)) == 0; }
bool same(const Vec3& a, const float* b) {
    const float v[3] = {a.x, a.y, a.z};
    return same(v, b);
}
bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
float flatDistance(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

// Along the agent's known corners to the end of its path, or -1 when the
// corners do not reach the end yet.
float distanceByCorners(const dtCrowdAgent& ag) {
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
    for (std::size_t i = 1; i < corners.size(); ++i) d += glm::distance(corners[i - 1], corners[i]);
    return d;
}

struct NavWorld::Impl {
    std::unique_ptr<dtNavMesh, MeshDeleter> mesh;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
    dtQueryFilter filter;
    int capacity = 0;
    int reserved = 0;  // slots asked for ahead (reserveAgents)
    // The frame the crowd last grew for a newcomer in: once more within the
    // same frame means a herd is still arriving.
    std::uint64_t grewInFrame = ~std::uint64_t{0};
    int members = 0;                 // agents in the crowd
    std::vector<NavAgent*> byIndex;  // crowd slot -> agent
    // Free crowd slots: every slot from `unused` on has never held an agent
    // in this crowd, and `freed` holds the others, lowest on top. The lowest
    // free slot is the one Detour's own search would pick; newcomers take
    // the next unused one without a heap operation.
    int unused = 0;
    std::vector<int> freed;
    std::uint32_t meshGeneration = 0;  // changes with every mesh loaded
    // The agent that left the crowd last and its slot, until anyone joins
    // or the crowd steers or changes: its state is still in that slot.
    NavAgent* justLeft = nullptr;
    int justLeftSlot = -1;
    std::vector<Ref<NavAgent>> enabled;  // every enabled agent, on the mesh or not; null = left
    std::size_t enabledHoles = 0;
    int polygons = 0;
    int tiles = 0;

    bool load(const nav::TiledMesh& tm);
    bool hasFreeSlot() const { return !freed.empty() || unused < capacity; }
    // The lowest free slot; hasFreeSlot() first.
    int takeSlot() {
        if (freed.empty()) return unused++;  // every freed slot is below `unused`
        std::pop_heap(freed.begin(), freed.end(), std::greater<>());
        const int idx = freed.back();
        freed.pop_back();
        return idx;
    }
    void freeSlot(int idx) {
        freed.push_back(idx);
        std::push_heap(freed.begin(), freed.end(), std::greater<>());
    }
    void clearSlots() {
        unused = 0;
        freed.clear();
    }
    dtPolyRef nearest(const Vec3& p, const float* ext, Vec3& onMesh) const {
        if (!query || !finite(p)) return 0;
        float c[3], out[3];
        toArr(p, c);
        const dtPolyRef ref = nav::nearestPoly(*query, filter, c, ext, out);
        if (ref) onMesh = toVec(out);
        return ref;
    }
};

// --- [mesh] ------------------------------------------------------------------

bool NavWorld::Impl::load(const nav::TiledMesh& tm) {
    crowd.reset();
    query.reset();
    mesh.reset(dtAllocNavMesh());
    ++meshGeneration;
    polygons = tiles = 0;
    dtNavMeshParams p{};
    dtVcopy(p.orig, tm.origin);
    p.tileWidth = p.tileHeight = tm.tileWidth > 0.f ? tm.tileWidth : 1.f;
    p.maxTiles = tm.maxTiles;
    p.maxPolys = tm.maxPolys;
    bool ok = mesh && dtStatusSucceed(mesh->init(&p));
    for (const auto& t : tm.tiles) {
        if (!ok) break;
        auto* data =
            static_cast<unsigned char*>(dtAlloc(static_cast<int>(t.size()), DT_ALLOC_PERM));
        std::memcpy(data, t.data(), t.size());
        if (dtStatusFailed(
                mesh->addTile(data, static_cast<int>(t.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(data);
            ok = false;
        }
    }
    if (ok) {
        query.reset(dtAllocNavMeshQuery());
        ok = query && dtStatusSucceed(query->init(mesh.get(), kQueryNodes));
    }
    if (!ok) {
        query.reset();
        mesh.reset();
        return false;
    }
    const dtNavMesh* m = mesh.get();
    for (int i = 0; i < m->getMaxTiles(); ++i) {
        const dtMeshTile* tile = m->getTile(i);
        if (!tile || !tile->header) continue;
        ++tiles;
        polygons += tile->header->polyCount;
    }
    return true;
}

bool NavWorld::hasMesh() const { return impl_->polygons > 0; }

bool NavWorld::samplePosition(const Vec3& point, float maxDistance, Vec3& onMesh) const {
    if (!(maxDistance > 0.f)) return false;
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
    if (!s || !e) return path;
    float sp[3], ep[3];
    toArr(start, sp);
    toArr(end, ep);
    std::vector<dtPolyRef> polys(kMaxPathPolys);
    int n = 0;
    dtStatus st =
        impl_->query->findPath(s, e, sp, ep, &impl_->filter, polys.data(), &n, kMaxPathPolys);
    if (dtStatusFailed(st) || n == 0) return path;
    bool complete =
        polys[static_cast<std::size_t>(n - 1)] == e && !dtStatusDetail(st, DT_PARTIAL_RESULT);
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
    impl_->filter.setIncludeFlags(0xffff);
    impl_->filter.setExcludeFlags(0);
}

NavWorld::~NavWorld() {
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

void NavWorld::sceneUnloading(Engine&) { baked_ = false; }

void NavWorld::sceneBuilt(Engine&) { bake(); }

const NavBakeReport& NavWorld::bake() {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };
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
    const std::uint64_t key = nav::bakeKey(g, settings_);

    // 2. The cache, when there is one and it holds this geometry.
    bool loaded = false;
    std::filesystem::path file;
    if (!cacheDir_.empty()) {
        file = nav::cacheFile(cacheDir_, key);
        std::string problem;
        if (auto cached = nav::readCache(file, key, problem)) {
            loaded = impl_->load(*cached);
            if (!loaded) problem = "tiles rejected by Detour";
        }
        if (!problem.empty())
            engine_.log().info("navigation cache \"" + file.string() + "\" is unusable (" +
                               problem + "); baking the mesh again");
        report_.fromCache = loaded;
    }

    // 3. Otherwise bake, and keep a slow bake for next time.
    if (!loaded) {
        nav::TiledMesh baked = nav::bakeTiles(g, settings_);
        if (!impl_->load(baked)) {
            engine_.log().error("navigation mesh rejected by Detour; agents stay off the mesh");
            impl_->load(nav::TiledMesh{});
        }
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
    p.collisionQueryRange = p.radius * 12.f;
    p.pathOptimizationRange = p.radius * 30.f;
    p.separationWeight = 2.f;
    // No per-frame visibility shortcuts: paths come string-pulled from the
    // search already, and the raycast per agent per frame costs the most.
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                    DT_CROWD_OPTIMIZE_TOPO;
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

// What dtCrowd::addAgent does once it has found a free slot and the polygon
// under the agent, without its search: the slot comes from our free list and
// the polygon from the placement query already made (a second query from a
// point on the mesh finds the same polygon).
// `keepBoundary`: the slot's local boundary is the one the crowd would work
// out for this polygon and point (see NavWorld::join).
void placeAgent(dtCrowd& crowd, int idx, const dtCrowdAgentParams& params, dtPolyRef ref,
                const float* pos, bool keepBoundary) {
    crowd.updateAgentParameters(idx, &params);
    dtCrowdAgent* ag = crowd.getEditableAgent(idx);
    ag->corridor.reset(ref, pos);
    if (!keepBoundary) ag->boundary.reset();
    ag->partial = false;
    ag->topologyOptTime = 0.f;
    ag->targetReplanTime = 0.f;
    ag->nneis = 0;
    ag->ncorners = 0;
    dtVset(ag->dvel, 0.f, 0.f, 0.f);
    dtVset(ag->nvel, 0.f, 0.f, 0.f);
    dtVset(ag->vel, 0.f, 0.f, 0.f);
    dtVcopy(ag->npos, pos);
    ag->desiredSpeed = 0.f;
    ag->state = DT_CROWDAGENT_STATE_WALKING;
    ag->targetState = DT_CROWDAGENT_TARGET_NONE;
    ag->active = true;
}

// A crowd of `capacity` slots on `mesh` with our steering settings; null
// when Detour cannot make one.
std::unique_ptr<dtCrowd, CrowdDeleter> makeCrowd(int capacity, dtNavMesh* mesh) {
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
    avoid.adaptiveDivs = 5;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 1;
    crowd->setObstacleAvoidanceParams(0, &avoid);
    return crowd;
}

// Moves a walking agent from slot `idx` of one crowd to the same slot of
// another on the same mesh: where it is, how it moves, its path and its
// neighbours, as if it had never left. What the crowd recomputes anyway
// (the local boundary) starts afresh; a path search queued in the old crowd
// is queued again in the new one.
void moveAgent(dtCrowd& from, dtCrowd& to, int idx) {
    const dtCrowdAgent* a = from.getAgent(idx);
    dtCrowdAgent* b = to.getEditableAgent(idx);
    to.updateAgentParameters(idx, &a->params);
    b->corridor.reset(a->corridor.getFirstPoly(), a->corridor.getPos());
    b->corridor.setCorridor(a->corridor.getTarget(), a->corridor.getPath(),
                            a->corridor.getPathCount());
    b->boundary.reset();
    b->partial = a->partial;
    b->topologyOptTime = a->topologyOptTime;
    std::copy(std::begin(a->neis), std::end(a->neis), std::begin(b->neis));
    b->nneis = a->nneis;
    b->desiredSpeed = a->desiredSpeed;
    dtVcopy(b->npos, a->npos);
    dtVcopy(b->disp, a->disp);
    dtVcopy(b->dvel, a->dvel);
    dtVcopy(b->nvel, a->nvel);
    dtVcopy(b->vel, a->vel);
    std::copy(std::begin(a->cornerVerts), std::end(a->cornerVerts), std::begin(b->cornerVerts));
    std::copy(std::begin(a->cornerFlags), std::end(a->cornerFlags), std::begin(b->cornerFlags));
    std::copy(std::begin(a->cornerPolys), std::end(a->cornerPolys), std::begin(b->cornerPolys));
    b->ncorners = a->ncorners;
    b->targetState = a->targetState;
    b->targetRef = a->targetRef;
    dtVcopy(b->targetPos, a->targetPos);
    b->targetPathqRef = DT_PATHQ_INVALID;
    if (a->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH)
        b->targetState = DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE;
    b->targetReplan = a->targetReplan;
    b->targetReplanTime = a->targetReplanTime;
    b->state = a->state;
    b->active = true;
}

}  // namespace

void NavWorld::rebuildCrowd() {
    // Everyone leaves, then those enabled join the new crowd where they stand.
    std::vector<std::pair<NavAgent*, bool>> rejoin;  // agent, had a path
    for (auto& r : impl_->enabled)
        if (NavAgent* a = r.get()) {
            rejoin.emplace_back(a, a->hasPath_);
            a->crowdIndex_ = -1;
            a->hasPath_ = false;
        }
    impl_->crowd.reset();
    impl_->justLeft = nullptr;
    impl_->members = 0;
    impl_->byIndex.clear();
    impl_->clearSlots();
    if (!impl_->mesh) return;
    int need = std::max(static_cast<int>(rejoin.size()) + 1, impl_->reserved);
    while (impl_->capacity < need || impl_->capacity < kInitialCrowd)
        impl_->capacity = std::max(kInitialCrowd, impl_->capacity * 2);
    impl_->crowd = makeCrowd(impl_->capacity, impl_->mesh.get());
    if (!impl_->crowd) {
        engine_.log().error("navigation crowd could not start; agents stay off the mesh");
        return;
    }
    impl_->byIndex.assign(static_cast<std::size_t>(impl_->capacity), nullptr);
    for (auto [a, hadPath] : rejoin)
        if (join(*a) && hadPath) requestPath(*a, a->destination_);
}

void NavWorld::reserveAgents(int agents) {
    impl_->reserved = std::max(impl_->reserved, agents);
    if (!impl_->crowd || impl_->capacity >= agents) return;  // a new crowd reads `reserved`
    int to = impl_->capacity;
    while (to < agents) to *= 2;
    growCrowd(to);
}

void NavWorld::growCrowd(int to) {
    impl_->justLeft = nullptr;
    const int had = impl_->capacity;
    auto bigger = makeCrowd(to, impl_->mesh.get());
    if (!bigger) {
        rebuildCrowd();  // reports the failure and leaves everyone off the mesh
        return;
    }
    std::unique_ptr<dtCrowd, CrowdDeleter> old = std::move(impl_->crowd);
    impl_->crowd = std::move(bigger);
    impl_->capacity = to;
    impl_->byIndex.resize(static_cast<std::size_t>(impl_->capacity), nullptr);
    // Each agent keeps its slot and its motion. One crossing an off-mesh
    // link (the old crowd holds that animation) is placed again where it is.
    std::vector<NavAgent*> replace;
    for (int i = 0; i < had; ++i) {
        NavAgent* a = impl_->byIndex[static_cast<std::size_t>(i)];
        if (!a) continue;
        if (old->getAgent(i)->state == DT_CROWDAGENT_STATE_WALKING) {
            moveAgent(*old, *impl_->crowd, i);
            continue;
        }
        impl_->byIndex[static_cast<std::size_t>(i)] = nullptr;
        impl_->freeSlot(i);
        --impl_->members;
        a->crowdIndex_ = -1;
        replace.push_back(a);
    }
    for (NavAgent* a : replace) {
        const bool hadPath = a->hasPath_;
        a->hasPath_ = false;
        if (join(*a) && hadPath) requestPath(*a, a->destination_);
    }
}

void NavWorld::agentEnabled(NavAgent& agent) {
    agent.enabledSlot_ = static_cast<int>(impl_->enabled.size());
    impl_->enabled.emplace_back(&agent);
    join(agent);
}

void NavWorld::agentDisabled(NavAgent& agent) {
    leave(agent);
    // A hole keeps the others' order (the crowd is rebuilt in it) without a
    // walk over every agent; holes go once they are half the list.
    auto& list = impl_->enabled;
    const auto slot = static_cast<std::size_t>(agent.enabledSlot_);
    agent.enabledSlot_ = -1;
    if (slot >= list.size() || list[slot].get() != &agent) return;
    list[slot] = nullptr;
    if (++impl_->enabledHoles * 2 <= list.size()) return;
    std::erase_if(list, [](const Ref<NavAgent>& r) { return !r; });
    impl_->enabledHoles = 0;
    for (std::size_t i = 0; i < list.size(); ++i) list[i]->enabledSlot_ = static_cast<int>(i);
}

bool NavWorld::join(NavAgent& agent) {
    ensureBaked();
    if (agent.crowdIndex_ >= 0) return true;
    if (!impl_->crowd) return false;
    if (impl_->members >= impl_->capacity) {
        // Doubling, unless the crowd grew already this frame: a herd coming
        // in at once then builds crowds four times as large, so that 2,000
        // newcomers build three crowds instead of five (each one is built
        // and filled whole), at the cost of room for up to four times the
        // herd instead of twice.
        const std::uint64_t frame = engine_.time().frameCount;
        const int factor = impl_->grewInFrame == frame ? 4 : 2;
        impl_->grewInFrame = frame;
        growCrowd(impl_->capacity * factor);
        // Placed already when growing fell back to placing everyone again.
        if (agent.crowdIndex_ >= 0) return true;
        if (!impl_->crowd) return false;
    }
    // The nearest mesh point depends on nothing but the mesh, where the
    // agent is and how far it looks: asked again with all three as they
    // were (re-placed where it was put), the answer is the one it had.
    const float d = std::max(agent.placementDistance, 0.01f);
    const Vec3 from = agent.transform().position();
    NavAgent::Placement& last = agent.placement_;
    if (!(last.meshGeneration == impl_->meshGeneration && last.reach == d &&
          std::memcmp(&last.from, &from, sizeof from) == 0)) {
        float ext[3] = {d, d, d};
        Vec3 onMesh(0.f);
        last.ref = impl_->nearest(from, ext, onMesh);
        last.from = from;
        last.reach = d;
        last.onMesh = onMesh;
        last.meshGeneration = impl_->meshGeneration;
    }
    const auto ref = static_cast<dtPolyRef>(last.ref);
    const Vec3 onMesh = last.onMesh;
    if (!ref || !impl_->hasFreeSlot()) return false;
    const int idx = impl_->takeSlot();
    float p[3];
    toArr(onMesh, p);
    agent.unwatched_ = false;  // newcomers start watched
    dtCrowdAgentParams params = paramsFor(agent, agent.speed, false);
    // Back in the slot it has just left, at the point and on the polygon
    // its local boundary was worked out for: that boundary is the one the
    // crowd would work out again (the same mesh, polygon and point), unless
    // it was for another range; simulate() checks the range before the
    // crowd steers.
    const dtCrowdAgent* was = impl_->crowd->getAgent(idx);
    const bool keep = impl_->justLeft == &agent && impl_->justLeftSlot == idx &&
                      agent.boundaryPoly_ == ref && was->corridor.getFirstPoly() == ref &&
                      same(agent.boundaryAt_, p) && same(was->boundary.getCenter(), p) &&
                      same(was->npos, p);
    impl_->justLeft = nullptr;
    placeAgent(*impl_->crowd, idx, params, ref, p, keep);
    agent.keptBoundary_ = keep;
    impl_->byIndex[static_cast<std::size_t>(idx)] = &agent;
    ++impl_->members;
    agent.crowdIndex_ = idx;
    agent.transform().setPosition(onMesh);
    agent.placedAt_ = onMesh;
    return true;
}

void NavWorld::leave(NavAgent& agent) {
    if (agent.crowdIndex_ >= 0 && impl_->crowd) {
        impl_->crowd->removeAgent(agent.crowdIndex_);
        impl_->justLeft = &agent;
        impl_->justLeftSlot = agent.crowdIndex_;
        impl_->byIndex[static_cast<std::size_t>(agent.crowdIndex_)] = nullptr;
        impl_->freeSlot(agent.crowdIndex_);
        --impl_->members;
    }
    agent.crowdIndex_ = -1;
    agent.hasPath_ = false;
    agent.finalApproach_ = false;
}

bool NavWorld::requestPath(NavAgent& agent, const Vec3& target) {
    agent.destination_ = target;
    agent.hasPath_ = false;
    agent.finalApproach_ = false;
    if (agent.crowdIndex_ < 0 || !impl_->crowd) return false;
    dtCrowd& crowd = *impl_->crowd;
    dtCrowdAgent* ag = crowd.getEditableAgent(agent.crowdIndex_);
    Vec3 end(0.f);
    dtPolyRef e = impl_->nearest(target, kSnapExtents, end);
    dtPolyRef s = ag->corridor.getFirstPoly();
    if (!s) {
        Vec3 ignored(0.f);
        s = impl_->nearest(toVec(ag->npos), kSnapExtents, ignored);
    }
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
    if (!reachable) {
        endPath(agent);
        return false;
    }
    // Hand the path to the crowd as if its own search had found it; a path
    // longer than its corridor is finished by the crowd's replanning.
    ag->corridor.reset(s, ag->npos);
    ag->corridor.setCorridor(ep, polys.data(), std::min(n, kMaxCorridorPolys));
    ag->boundary.reset();
    ag->partial = false;
    ag->targetRef = e;
    dtVcopy(ag->targetPos, ep);
    ag->targetPathqRef = DT_PATHQ_INVALID;
    ag->targetReplan = false;
    ag->targetReplanTime = 0.f;
    ag->targetState = DT_CROWDAGENT_TARGET_VALID;
    ag->ncorners = 0;  // found again by the next step
    agent.destination_ = end;
    agent.hasPath_ = true;
    return true;
}

void NavWorld::cancelPath(NavAgent& agent) { endPath(agent); }

void NavWorld::endPath(NavAgent& agent) {
    agent.hasPath_ = false;
    agent.finalApproach_ = false;
    if (agent.crowdIndex_ >= 0 && impl_->crowd) impl_->crowd->resetMoveTarget(agent.crowdIndex_);
}

float NavWorld::remainingDistance(const NavAgent& agent) const {
    if (!agent.hasPath_ || agent.crowdIndex_ < 0 || !impl_->crowd) return 0.f;
    const dtCrowdAgent* ag = impl_->crowd->getAgent(agent.crowdIndex_);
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
    return d + dtVdist(from, ag->targetPos);
}

bool NavWorld::pathPending(const NavAgent& agent) const {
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
        for (NavAgent* a : slots)
            if (a) a->unwatched_ = false;
        return;
    }
    auto watched = [&](const Vec3& p) {
        for (const Vec3& e : eyes)
            if (glm::distance(p, e) <= kWatchedRadius) return true;
        for (const render::Frustum& f : views) {
            bool inside = true;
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
    if (!(dt > 0.f) || !impl_->crowd || impl_->members == 0) return;
    dtCrowd& crowd = *impl_->crowd;
    auto& slots = impl_->byIndex;

    // 1. Agents moved by hand are placed again where they were put.
    for (std::size_t i = 0; i < slots.size(); ++i) {
        NavAgent* a = slots[i];
        if (!a || glm::distance(a->transform().position(), a->placedAt_) <= kMovedByHand) continue;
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
        const float top = a->isStopped ? 0.f : std::max(a->speed, 0.f);
        const float braking = 0.8f * std::max(a->acceleration, 0.01f);
        if (a->hasPath_ && !a->finalApproach_ && ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
            ag->ncorners == 1 && (ag->cornerFlags[0] & DT_STRAIGHTPATH_END)) {
            float d = flatDistance(toVec(ag->npos), a->destination_);
            float reach = std::max({2.f * a->radius, top * top / (2.f * braking),
                                    a->stoppingDistance + 2.f * a->radius});
            a->finalApproach_ = d <= reach + 0.25f;
        }
        if (a->hasPath_ && a->finalApproach_) {
            Vec3 to = a->destination_ - toVec(ag->npos);
            to.y = 0.f;
            float d = glm::length(to);
            float left = std::max(0.f, d - a->stoppingDistance);
            float v = std::min(top, std::max(std::sqrt(2.f * braking * left), 0.1f));
            Vec3 vel = d > 1e-4f ? to / d * v : Vec3(0.f);
            float vv[3];
            toArr(vel, vv);
            crowd.requestMoveVelocity(idx, vv);
        }
        dtCrowdAgentParams p = paramsFor(*a, top, a->unwatched_);
        crowd.updateAgentParameters(idx, &p);
        // A boundary kept on re-placing serves only for the range it was
        // worked out for; a reset one is worked out again by this step.
        if (a->keptBoundary_ && p.collisionQueryRange != a->boundaryRange_)
            crowd.getEditableAgent(idx)->boundary.reset();
        a->keptBoundary_ = false;
        if (ag->boundary.getCenter()[0] == FLT_MAX) {  // to be worked out anew
            a->boundaryAt_ = Vec3(FLT_MAX);
            a->boundaryPoly_ = 0;
        }
    }

    // 3. Steer.
    impl_->justLeft = nullptr;
    crowd.update(dt, nullptr);

    // 4. Objects follow their agents and face their motion; arrivals end paths.
    for (std::size_t i = 0; i < slots.size(); ++i) {
        NavAgent* a = slots[i];
        if (!a) continue;
        const dtCrowdAgent* ag = crowd.getAgent(static_cast<int>(i));
        // What the local boundary was last worked out for: a new centre
        // means this step worked it out, for this frame's range, on the
        // polygon the agent stood on (known when it has not moved since).
        const float* centre = ag->boundary.getCenter();
        if (!same(a->boundaryAt_, centre)) {
            a->boundaryAt_ = toVec(centre);
            a->boundaryRange_ = ag->params.collisionQueryRange;
            a->boundaryPoly_ = same(ag->npos, centre) ? ag->corridor.getFirstPoly() : 0;
        }
        Vec3 pos = toVec(ag->npos);
        Transform& t = a->transform();
        t.setPosition(pos);
        a->placedAt_ = pos;
        Vec3 flat(ag->vel[0], 0.f, ag->vel[2]);
        if (glm::length(flat) > kTurnBelowSpeed) {
            Quat facing = math::lookRotation(flat);
            t.setRotation(math::rotateTowards(t.rotation(), facing, a->angularSpeed * dt));
        }
        if (!a->hasPath_) continue;
        if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
            endPath(*a);
            continue;
        }
        float left =
            a->finalApproach_ ? flatDistance(pos, a->destination_) : distanceByCorners(*ag);
        if (left >= 0.f && left <= a->stoppingDistance + kArrival) endPath(*a);
    }
}

}  // namespace tq
