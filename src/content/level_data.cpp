// Contents: [default] entry 0 in code; [reader] the checked walk over the
// file's tables; [file] finding and reading data/levels.toml; [texts] the
// words the objective and the level tiles are made of.
#include "content/level_data.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include <toml++/toml.h>

namespace tq::content {

int LevelEntry::animalCount() const {
    int n = 0;
    for (const AnimalGroup& g : animals) n += g.count;
    return n;
}

bool LevelEntry::hasPredators() const {
    return std::any_of(animals.begin(), animals.end(),
                       [](const AnimalGroup& g) { return isPredator(g.species); });
}

// --- [default] -------------------------------------------------------------

const LevelEntry& kDefaultLevel() {
    // Built once and then copied by parseLevels into every entry of a missing or wrong file. It
    // must therefore stay playable without any data file.
    static const LevelEntry entry = [] {
        LevelEntry e;
        e.name = "The meadow";
        e.pond = {true, -5.f, -11.f, 5.f};
        e.terrain.noise = 0.f;  // level ground where the deer stand
        // The clearing of radius 38 round (0, 5) takes in all three deer; the farthest, at z =
        // -10, is 15 from its centre.
        e.vegetation.clearings = {{0.f, 5.f, 38.f}};
        // Deer standing watch in a line straight ahead of the start.
        e.animals = {{Species::Deer, 1, 0.f, -10.f, 0.f, AnimalRole::Watch, 0.f},
                     {Species::Deer, 1, 0.f, -5.f, 0.f, AnimalRole::Watch, 0.f},
                     {Species::Deer, 1, 0.f, 0.f, 0.f, AnimalRole::Watch, 0.f}};
        return e;
    }();
    return entry;
}

// --- [reader] --------------------------------------------------------------

namespace {

// Reads typed values out of the parsed tables and remembers the first fault. A key that is absent
// leaves the caller's variable as it was, so the defaults of the structs survive; a value of the
// wrong type or out of range does the same but records a fault. Reading may carry on after a
// fault, so the caller must ask failed() before it uses the result. The path argument serves only
// the messages.
class Reader {
  public:
    explicit Reader(std::string_view file) : file_(file) {}

    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

    // Records the first fault only: one error for the whole file.
    void fail(const toml::node* at, std::string_view key, std::string_view what) {
        // Later faults often follow from the first, so they are dropped.
        if (failed()) return;
        std::ostringstream s;
        s << file_ << ':';
        if (at && at->source().begin.line > 0) s << at->source().begin.line;
        else s << '?';
        s << ": " << key << ": " << what;
        error_ = s.str();
    }
    // For syntax errors, where parsing stopped and there is no node to point at.
    void fail(std::uint32_t line, std::string_view key, std::string_view what) {
        if (failed()) return;
        error_ = file_ + ':' + std::to_string(line) + ": " + std::string(key) + ": " +
                 std::string(what);
    }

    // Every key of `t` must be one of `allowed`.
    void keysOf(const toml::table& t, const std::string& path,
                std::initializer_list<std::string_view> allowed) {
        // A misspelt key would otherwise go unnoticed, because the readers below treat an absent
        // key as a wish for the default.
        for (auto&& [k, v] : t) {
            if (std::find(allowed.begin(), allowed.end(), k.str()) != allowed.end()) continue;
            fail(&v, path + "." + std::string(k.str()), "unknown key");
            return;
        }
    }

    const toml::table* table(const toml::table& t, std::string_view key, const std::string& path,
                             bool required = false) {
        // Null means absent as well as wrong, so callers simply skip the section; only the
        // recorded fault tells the two apart.
        const toml::node* n = t.get(key);
        if (!n) {
            if (required) fail(&t, path + "." + std::string(key), "missing");
            return nullptr;
        }
        if (!n->is_table()) {
            fail(n, path + "." + std::string(key), "must be a table");
            return nullptr;
        }
        return n->as_table();
    }

    void number(const toml::table& t, std::string_view key, const std::string& path, float& out,
                float lo, float hi) {
        const toml::node* n = t.get(key);
        if (!n) return;
        const std::string k = path + "." + std::string(key);
        double v = 0.0;
        // value_exact does not convert between types, so whole numbers are tried first: both 120
        // and 120.5 are accepted, while a quoted "120" is refused.
        if (auto i = n->value_exact<std::int64_t>()) v = static_cast<double>(*i);
        else if (auto f = n->value_exact<double>()) v = *f;
        else return fail(n, k, "must be a number");
        // TOML can spell nan and inf. A nan compares false with both bounds and would slip through
        // without the isfinite test.
        if (!std::isfinite(v) || v < lo || v > hi)
            return fail(n, k, "must be between " + trim(lo) + " and " + trim(hi));
        out = static_cast<float>(v);
    }

    void integer(const toml::table& t, std::string_view key, const std::string& path, int& out,
                 int lo, int hi) {
        const toml::node* n = t.get(key);
        if (!n) return;
        const std::string k = path + "." + std::string(key);
        auto i = n->value_exact<std::int64_t>();
        // A value such as 3.0 is refused here too, as it is not a TOML integer.
        if (!i) return fail(n, k, "must be a whole number");
        // Compared while still 64 bits wide, so a huge number such as 4294967297 is refused
        // instead of wrapping round to 1.
        if (*i < lo || *i > hi)
            return fail(n, k, "must be between " + std::to_string(lo) + " and " + std::to_string(hi));
        out = static_cast<int>(*i);
    }

    void flag(const toml::table& t, std::string_view key, const std::string& path, bool& out) {
        const toml::node* n = t.get(key);
        if (!n) return;
        auto b = n->value_exact<bool>();
        if (!b) return fail(n, path + "." + std::string(key), "must be true or false");
        out = *b;
    }

    void text(const toml::table& t, std::string_view key, const std::string& path,
              std::string& out, std::size_t maxLength) {
        const toml::node* n = t.get(key);
        if (!n) return;
        auto s = n->value_exact<std::string>();
        const std::string k = path + "." + std::string(key);
        if (!s) return fail(n, k, "must be a text");
        // size() counts bytes, so an accented letter in UTF-8 uses up two of the allowed length.
        if (s->empty() || s->size() > maxLength)
            return fail(n, k, "must be 1 to " + std::to_string(maxLength) + " characters");
        out = *s;
    }

    // An array of `N` numbers, each within [lo, hi].
    template <std::size_t N>
    void numbers(const toml::table& t, std::string_view key, const std::string& path,
                 std::array<float, N>& out, float lo, float hi) {
        const toml::node* n = t.get(key);
        if (!n) return;
        const std::string k = path + "." + std::string(key);
        const toml::array* a = n->as_array();
        if (!a || a->size() != N) return fail(n, k, "must be " + std::to_string(N) + " numbers");
        // Filled on the side and copied out only when every number has passed, so a bad third
        // number cannot leave a colour half changed.
        std::array<float, N> v{};
        for (std::size_t i = 0; i < N; ++i) {
            const toml::node& e = *a->get(i);
            double d = 0.0;
            if (auto x = e.value_exact<std::int64_t>()) d = static_cast<double>(*x);
            else if (auto f = e.value_exact<double>()) d = *f;
            else return fail(&e, k, "must be " + std::to_string(N) + " numbers");
            if (!std::isfinite(d) || d < lo || d > hi)
                return fail(&e, k, "must hold numbers between " + trim(lo) + " and " + trim(hi));
            v[i] = static_cast<float>(d);
        }
        out = v;
    }

  private:
    // Streams a bound without padding zeros: 320 prints as 320, where std::to_string would give
    // 320.000000.
    static std::string trim(float v) {
        std::ostringstream s;
        s << v;
        return s.str();
    }

    std::string file_;
    std::string error_;
};

constexpr float kFar = 1000.f;  // no coordinate of a level lies farther out

// Matches a text against a list of names and stores the value that goes with it. An absent key
// counts as success and keeps the default. The names passed over are gathered on the way, so a
// miss can list every choice: "foggy" for the weather gives "must be one of clear, mist, rain,
// snow".
template <class Enum>
bool pick(Reader& r, const toml::table& t, std::string_view key, const std::string& path,
          Enum& out, std::initializer_list<std::pair<std::string_view, Enum>> names) {
    const toml::node* n = t.get(key);
    if (!n) return true;
    auto s = n->value_exact<std::string>();
    std::string list;
    for (auto& [name, v] : names) {
        if (s && *s == name) {
            out = v;
            return true;
        }
        list += (list.empty() ? "" : ", ") + std::string(name);
    }
    r.fail(n, path + "." + std::string(key), "must be one of " + list);
    return false;
}

void readTerrain(Reader& r, const toml::table& t, const std::string& path, LevelTerrain& out) {
    r.keysOf(t, path, {"size", "seed", "noise", "rim", "ridges", "snow_line", "grass", "rock",
                       "pit", "river"});
    r.number(t, "size", path, out.size, 80.f, 320.f);
    // integer() writes an int while the seed is unsigned, so the seed passes through a copy. Its
    // default goes in first and comes back unchanged when the key is absent.
    int seed = static_cast<int>(out.seed);
    r.integer(t, "seed", path, seed, 0, 1 << 30);
    out.seed = static_cast<std::uint32_t>(seed);
    r.number(t, "noise", path, out.noise, 0.f, 12.f);
    r.number(t, "rim", path, out.rim, 0.f, 40.f);
    r.number(t, "ridges", path, out.ridges, 0.f, 25.f);
    r.number(t, "snow_line", path, out.snowLine, -1.f, 80.f);
    r.numbers(t, "grass", path, out.grass, 0.f, 1.f);
    r.numbers(t, "rock", path, out.rock, 0.f, 1.f);
    // Taken after the size has been read, since the pit and the river must lie on this level's own
    // ground: a size of 200 allows -100 to 100.
    const float half = out.size * 0.5f;
    if (const toml::table* p = r.table(t, "pit", path)) {
        const std::string k = path + ".pit";
        r.keysOf(*p, k, {"x", "z", "radius", "depth", "lake"});
        // The table alone switches the pit on; keys left out of it keep their defaults. The river
        // and the pond work the same way.
        out.pit.present = true;
        r.number(*p, "x", k, out.pit.x, -half, half);
        r.number(*p, "z", k, out.pit.z, -half, half);
        r.number(*p, "radius", k, out.pit.radius, 8.f, 80.f);
        r.number(*p, "depth", k, out.pit.depth, 2.f, 30.f);
        r.flag(*p, "lake", k, out.pit.lake);
    }
    if (const toml::table* v = r.table(t, "river", path)) {
        const std::string k = path + ".river";
        r.keysOf(*v, k, {"offset", "width", "depth", "sway", "crossing_z"});
        out.river.present = true;
        r.number(*v, "offset", k, out.river.offset, -half, half);
        r.number(*v, "width", k, out.river.width, 2.f, 30.f);
        r.number(*v, "depth", k, out.river.depth, 0.5f, 6.f);
        r.number(*v, "sway", k, out.river.sway, 0.f, 40.f);
        r.number(*v, "crossing_z", k, out.river.crossingZ, -half, half);
    }
}

void readVegetation(Reader& r, const toml::table& t, const std::string& path, LevelVegetation& out) {
    r.keysOf(t, path, {"kinds", "trees", "bushes", "rocks", "clearings"});
    if (const toml::node* n = t.get("kinds")) {
        const toml::array* a = n->as_array();
        if (!a || a->empty()) return r.fail(n, path + ".kinds", "must be a list of tree kinds");
        // A list in the file replaces the default kinds instead of adding to them.
        out.kinds.clear();
        for (const toml::node& e : *a) {
            auto s = e.value_exact<std::string>();
            if (!s || (*s != "pine" && *s != "birch" && *s != "dead_pine"))
                return r.fail(&e, path + ".kinds", "must be one of pine, birch, dead_pine");
            const TreeType kind = *s == "pine" ? TreeType::Pine : *s == "birch" ? TreeType::Birch : TreeType::DeadPine;
            out.kinds.push_back(kind);
        }
    }
    r.integer(t, "trees", path, out.trees, 0, 600);
    r.integer(t, "bushes", path, out.bushes, 0, 400);
    r.integer(t, "rocks", path, out.rocks, 0, 200);
    if (const toml::node* n = t.get("clearings")) {
        const toml::array* a = n->as_array();
        if (!a) return r.fail(n, path + ".clearings", "must be a list of tables");
        // Unlike the kinds, this list may be empty, which leaves the level without clearings.
        out.clearings.clear();
        for (const toml::node& e : *a) {
            const toml::table* c = e.as_table();
            if (!c) return r.fail(&e, path + ".clearings", "must be a list of tables");
            Clearing cl;
            const std::string k = path + ".clearings";
            r.keysOf(*c, k, {"x", "z", "radius"});
            r.number(*c, "x", k, cl.x, -kFar, kFar);
            r.number(*c, "z", k, cl.z, -kFar, kFar);
            r.number(*c, "radius", k, cl.radius, 1.f, 200.f);
            out.clearings.push_back(cl);
        }
    }
}

void readSky(Reader& r, const toml::table& t, const std::string& path, LevelSky& out) {
    r.keysOf(t, path, {"time_of_day", "fog_start", "fog_end", "fog_color", "weather",
                       "player_light"});
    r.number(t, "time_of_day", path, out.timeOfDay, 0.f, 24.f);
    r.number(t, "fog_start", path, out.fogStart, 0.f, 500.f);
    r.number(t, "fog_end", path, out.fogEnd, 1.f, 1000.f);
    // Checked after both reads, so it also catches a file that sets only fog_start and moves it
    // past the default end. The message then points at the sky table, as there is no fog_end line
    // to name.
    if (out.fogEnd <= out.fogStart)
        r.fail(t.get("fog_end") ? t.get("fog_end") : &t, path + ".fog_end",
               "must be beyond fog_start");
    r.numbers(t, "fog_color", path, out.fogColor, 0.f, 1.f);
    pick(r, t, "weather", path, out.weather,
         {{"clear", Weather::Clear}, {"mist", Weather::Mist}, {"rain", Weather::Rain},
          {"snow", Weather::Snow}});
    r.flag(t, "player_light", path, out.playerLight);
}

void readAnimals(Reader& r, const toml::node& n, const std::string& path, float half,
                 std::vector<AnimalGroup>& out) {
    const toml::array* a = n.as_array();
    if (!a || a->empty()) return r.fail(&n, path, "must be a list of animal groups");
    // From here on the list holds only what the file gives; a fault below leaves it partly filled,
    // and parseLevels then throws the entry away.
    out.clear();
    int total = 0;
    for (const toml::node& e : *a) {
        const toml::table* g = e.as_table();
        if (!g) return r.fail(&e, path, "must be a list of tables");
        r.keysOf(*g, path, {"species", "count", "at", "spread", "role", "route"});
        AnimalGroup group;
        const toml::node* s = g->get("species");
        // A missing species, one that is not a text and an unknown name all end as an empty
        // optional, so one message covers them.
        auto name = s ? s->value_exact<std::string>() : std::nullopt;
        auto species = name ? speciesNamed(*name) : std::nullopt;
        if (!species)
            return r.fail(s ? s : &e, path + ".species",
                          "must be one of deer, elk, hare, wolf, boar, bear");
        group.species = *species;
        r.integer(*g, "count", path, group.count, 1, 12);
        std::array<float, 2> at{0.f, 0.f};
        // numbers() accepts an absent key in silence, so the position, which has no sensible
        // default, is asked for first.
        if (!g->get("at")) return r.fail(&e, path + ".at", "missing");
        // Groups keep 2 units clear of the edge: on ground of size 200 each coordinate runs from
        // -98 to 98.
        r.numbers(*g, "at", path, at, -half + 2.f, half - 2.f);
        group.x = at[0];
        group.z = at[1];
        r.number(*g, "spread", path, group.spread, 0.f, 40.f);
        pick(r, *g, "role", path, group.role,
             {{"watch", AnimalRole::Watch}, {"patrol", AnimalRole::Patrol}, {"hunt", AnimalRole::Hunt}});
        r.number(*g, "route", path, group.route, 0.f, 60.f);
        total += group.count;
        // The limit covers the whole level, while count limits one group to 12. Three full groups
        // make 36, and a fourth of 5 brings the sum to 41 and is refused.
        if (total > 40) return r.fail(&e, path + ".count", "more than 40 animals in one level");
        out.push_back(group);
    }
}

// Fills one entry section by section. Sections left out keep what the entry already holds, apart
// from the animals, which must be given. A fault does not stop the walk, so the entry may be a mix
// of old and new values until the caller has checked failed().
void readEntry(Reader& r, const toml::table& t, const std::string& path, LevelEntry& out) {
    r.keysOf(t, path, {"name", "tense", "terrain", "vegetation", "sky", "water", "animals",
                       "start", "camera", "wind"});
    r.text(t, "name", path, out.name, 40);
    r.text(t, "tense", path, out.tense, 120);
    if (const toml::table* s = r.table(t, "terrain", path))
        readTerrain(r, *s, path + ".terrain", out.terrain);
    // The terrain has to be read before this, because the pond, the animals and the start are all
    // limited by its size.
    const float half = out.terrain.size * 0.5f;
    if (const toml::table* s = r.table(t, "vegetation", path))
        readVegetation(r, *s, path + ".vegetation", out.vegetation);
    if (const toml::table* s = r.table(t, "sky", path)) readSky(r, *s, path + ".sky", out.sky);
    if (const toml::table* w = r.table(t, "water", path)) {
        const std::string k = path + ".water";
        r.keysOf(*w, k, {"pond"});
        if (const toml::table* p = r.table(*w, "pond", k)) {
            const std::string pk = k + ".pond";
            r.keysOf(*p, pk, {"x", "z", "radius"});
            out.pond.present = true;
            r.number(*p, "x", pk, out.pond.x, -half, half);
            r.number(*p, "z", pk, out.pond.z, -half, half);
            r.number(*p, "radius", pk, out.pond.radius, 2.f, 20.f);
        }
    }
    if (const toml::node* a = t.get("animals")) readAnimals(r, *a, path + ".animals", half, out.animals);
    else r.fail(&t, path + ".animals", "missing");
    if (const toml::table* s = r.table(t, "start", path)) {
        const std::string k = path + ".start";
        r.keysOf(*s, k, {"x", "z", "yaw"});
        // The player starts on the ground, clear of its edge.
        r.number(*s, "x", k, out.startX, -half + 10.f, half - 10.f);
        r.number(*s, "z", k, out.startZ, -half + 10.f, half - 10.f);
        r.number(*s, "yaw", k, out.startYaw, -360.f, 360.f);
    }
    if (const toml::table* s = r.table(t, "camera", path)) {
        const std::string k = path + ".camera";
        r.keysOf(*s, k, {"from", "to"});
        r.numbers(*s, "from", k, out.cameraStart, -kFar, kFar);
        r.numbers(*s, "to", k, out.cameraEnd, -kFar, kFar);
    }
    if (const toml::table* s = r.table(t, "wind", path)) {
        const std::string k = path + ".wind";
        r.keysOf(*s, k, {"direction_deg", "strength"});
        r.number(*s, "direction_deg", k, out.wind.directionDeg, -360.f, 360.f);
        r.number(*s, "strength", k, out.wind.strength, 0.f, 1.f);
    }
}

}  // namespace

// Gives either every level from the file or the default in every entry together with an error,
// never a mixture. Faults in the text are reported through file.error and not thrown, so callers
// get a usable set of levels either way.
LevelFile parseLevels(std::string_view text, std::string_view fileName) {
    LevelFile file;
    for (LevelEntry& e : file.entries) e = kDefaultLevel();
    Reader r(fileName);
    toml::table doc;
    // toml::parse throws on broken syntax. The entries already hold the default at this point, so
    // the catch only has to add the message.
    try {
        doc = toml::parse(text, fileName);
    } catch (const toml::parse_error& err) {
        r.fail(err.source().begin.line, "(syntax)", err.description());
        file.error = r.error();
        return file;
    }
    r.keysOf(doc, "", {"level"});
    const toml::table* levels = r.failed() ? nullptr : r.table(doc, "level", "", true);
    if (levels) {
        for (auto&& [k, v] : *levels) {
            const std::string key(k.str());
            int index = -1;
            // At most two characters, all digits: this keeps std::stoi from throwing and refuses
            // forms such as "+3". An index of -1 stands for anything else and fails the range test
            // below.
            if (!key.empty() && key.size() <= 2 &&
                std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }))
                index = std::stoi(key);
            if (index < 0 || index >= kLevelEntries) {
                r.fail(&v, "level." + key, "levels are numbered 0 to 15");
                break;
            }
            if (!v.is_table()) {
                r.fail(&v, "level." + key, "must be a table");
                break;
            }
            // Starts from the plain defaults of LevelEntry and not from the meadow, so its pond
            // and flat ground do not leak into a level that leaves those out.
            LevelEntry e;
            e.animals.clear();
            readEntry(r, *v.as_table(), "level." + key, e);
            // Leaves before the entry is stored, and also before another level is read for
            // nothing.
            if (r.failed()) break;
            file.entries[static_cast<std::size_t>(index)] = std::move(e);
        }
        // Every number needs its table, looked up by its plain spelling. A key "07" passes the
        // test above as 7, but level.7 is then reported as missing.
        for (int i = 0; i < kLevelEntries && !r.failed(); ++i)
            if (!levels->get(std::to_string(i)))
                r.fail(levels, "level." + std::to_string(i), "missing");
    }
    // Levels read before the fault are already stored by now, so they have to be put back as well.
    if (r.failed()) {
        // A wrong file gives nothing but its error: every entry is the default.
        for (LevelEntry& e : file.entries) e = kDefaultLevel();
        file.error = r.error();
    }
    return file;
}

// --- [file] ----------------------------------------------------------------

LevelFile readLevelsFile(const std::filesystem::path& path) {
    // Binary mode hands the bytes to the parser unchanged, line endings included.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        LevelFile f;
        for (LevelEntry& e : f.entries) e = kDefaultLevel();
        // Has the same shape as the Reader's messages, file, line, key and reason, with 0 for the
        // line because nothing was read.
        f.error = path.string() + ":0: (file): cannot be read";
        return f;
    }
    std::ostringstream s;
    s << in.rdbuf();
    return parseLevels(s.str(), path.string());
}

std::filesystem::path dataFile(std::string_view name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The source tree's data directory comes before the installed one, so when both hold the file
    // the source copy is used.
    for (const char* dir : {TQ_SOURCE_DATA_DIR, TQ_INSTALLED_DATA_DIR}) {
        fs::path p = fs::path(dir) / name;
        // With the error code passed in, a directory that cannot be examined counts as not holding
        // the file and does not throw.
        if (fs::exists(p, ec)) return p;
    }
    // Found nowhere: the path is returned all the same, so that opening it fails and the error
    // names a place to look.
    return fs::path(TQ_SOURCE_DATA_DIR) / name;
}

// --- [texts] ---------------------------------------------------------------

std::string speciesWord(Species s, int count) {
    const std::string_view key = speciesKey(s);
    if (count == 1) return std::string(s == Species::Elk ? "an " : "a ") + std::string(key);
    std::string plural(key);
    // Deer and elk fall through both tests and keep their singular form: 3 elk, but 2 wolves and 2
    // hares.
    if (s == Species::Wolf) plural = "wolves";
    else if (s == Species::Hare || s == Species::Boar || s == Species::Bear) plural += "s";
    return std::to_string(count) + " " + plural;
}

namespace {
// Adds up the groups of each species in order of first appearance, so the objective names them as
// the file does. Deer 1, wolf 2, deer 3 gives deer 4, wolf 2.
std::vector<std::pair<Species, int>> tally(const LevelEntry& entry) {
    std::vector<std::pair<Species, int>> out;
    for (const AnimalGroup& g : entry.animals) {
        auto it = std::find_if(out.begin(), out.end(), [&](auto& p) { return p.first == g.species; });
        if (it == out.end()) out.emplace_back(g.species, g.count);
        else it->second += g.count;
    }
    return out;
}
}  // namespace

// Builds the sentence shown as the level's goal. The default level, with its three groups of one
// deer, gives "Level 0, The meadow: hunt 3 deer." at index 0.
std::string objectiveText(int index, const LevelEntry& entry) {
    const auto counts = tally(entry);
    std::string list;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // The last species is joined with "and", the ones before it with commas: "a bear, 2 wolves
        // and 3 deer". A single species gets no joiner.
        if (i > 0) list += i + 1 == counts.size() ? " and " : ", ";
        list += speciesWord(counts[i].first, counts[i].second);
    }
    std::string text = "Level " + std::to_string(index) + ", " + entry.name + ": hunt " + list + ".";
    // The level's own line takes the place of the general warning about predators; the two are
    // never shown together.
    if (!entry.tense.empty()) text += " " + entry.tense;
    else if (entry.hasPredators()) text += " Predators answer a shot.";
    return text;
}

std::string tileSpecies(const LevelEntry& entry) {
    // The fiercest animal the level holds names it.
    static constexpr Species kOrder[] = {Species::Bear, Species::Wolf, Species::Boar,
                                         Species::Elk, Species::Deer, Species::Hare};
    // The species are the outer loop, so rank decides and neither the order in the file nor the
    // numbers matter: one wolf among ten deer gives WOLF.
    for (Species s : kOrder)
        for (const AnimalGroup& g : entry.animals)
            if (g.species == s) {
                std::string word(speciesKey(s));
                // Shifts each letter from lower to upper case, which is right only for a to z. A
                // species key with a space, a digit or an underscore would come out garbled.
                for (char& c : word) c = static_cast<char>(c - 'a' + 'A');
                return word;
            }
    // Reached when the entry has no animals, or only species absent from kOrder, so a new species
    // needs a place in that list.
    return "DEER";
}

const LevelFile& gameLevels() {
    // Read on the first call and kept until the program ends, so edits to the file show only after
    // a restart.
    static const LevelFile file = readLevelsFile(dataFile("levels.toml"));
    return file;
}

const LevelEntry& levelEntry(int index) {
    // An index outside the table falls back to entry 0, so the lookup stays in range. The
    // reference points into the static file and stays valid for the rest of the run.
    if (index < 0 || index >= kLevelEntries) index = 0;
    return gameLevels().entries[static_cast<std::size_t>(index)];
}

}  // namespace tq::content
