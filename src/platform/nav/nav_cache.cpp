/*
 * Stores a baked mesh as one binary file and reads it back, refusing whatever does not check out.
 * writeCache() gathers the whole image in a Writer, appends a checksum over it, and sends it to
 * disk in one go. readCache() goes the other way: it loads the file, compares the checksum, then
 * takes the fields through a Reader in the order they were put. The two must stay in step field by
 * field, since nothing in the file names a field.
 */
#include "platform/nav/nav_cache.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace tq::nav {

namespace {

constexpr char kMagic[8] = {'T', 'Q', 'N', 'A', 'V', 'M', 'S', 'H'};
// readCache() refuses a file with another number, so a change of layout needs a new number here.
constexpr std::uint32_t kFormat = 1;
// A tile larger than this is damage, not data.
constexpr std::uint32_t kMaxTileBytes = 64u << 20;

// FNV-1a in 64 bits: a byte is xored in before the multiply, so swapped bytes change the result
// too.
std::uint64_t checksum(const unsigned char* p, std::size_t n) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

class Writer {
  public:
    template <class T>
    void put(const T& v) {
        // Copies the value's bytes as they lie in memory, so T must be a plain value or array; a
        // vector would store its pointers instead of its contents.
        const auto* p = reinterpret_cast<const unsigned char*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
    void put(const unsigned char* p, std::size_t n) { bytes.insert(bytes.end(), p, p + n); }
    std::vector<unsigned char> bytes;
};

class Reader {
  public:
    Reader(const unsigned char* p, std::size_t n) : p_(p), n_(n) {}
    template <class T>
    bool get(T& v) {
        // at_ never passes n_, so the subtraction cannot wrap. A failed get leaves the position
        // and the output as they were.
        if (n_ - at_ < sizeof(T)) return false;
        std::memcpy(&v, p_ + at_, sizeof(T));
        at_ += sizeof(T);
        return true;
    }
    bool get(std::vector<unsigned char>& out, std::size_t n) {
        // Checked before assign, so a false size read from the file cannot cause a huge
        // allocation.
        if (n_ - at_ < n) return false;
        out.assign(p_ + at_, p_ + at_ + n);
        at_ += n;
        return true;
    }
    std::size_t left() const { return n_ - at_; }

  private:
    const unsigned char* p_;
    std::size_t n_;
    std::size_t at_ = 0;
};

}  // namespace

std::filesystem::path cacheFile(const std::filesystem::path& dir, std::uint64_t key) {
    char name[40];
    // Sixteen hex digits, zero padded: key 0x2a gives "navmesh-000000000000002a.bin", 28
    // characters and well inside the buffer.
    std::snprintf(name, sizeof name, "navmesh-%016llx.bin", static_cast<unsigned long long>(key));
    return dir / name;
}

bool writeCache(const std::filesystem::path& file, std::uint64_t key, const TiledMesh& mesh,
                std::string& error) {
    Writer w;
    w.put(kMagic);
    w.put(kFormat);
    w.put(key);
    w.put(mesh.origin);
    w.put(mesh.tileWidth);
    w.put(mesh.maxTiles);
    w.put(mesh.maxPolys);
    w.put(static_cast<std::uint32_t>(mesh.tiles.size()));
    for (const auto& t : mesh.tiles) {
        w.put(static_cast<std::uint32_t>(t.size()));
        w.put(t.data(), t.size());
    }
    // The sum is computed before put() appends it, so it covers what precedes it. With one tile of
    // 100 bytes that is 48 + 4 + 100 = 152 bytes, and the file has 160.
    w.put(checksum(w.bytes.data(), w.bytes.size()));

    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        error = "cannot create \"" + file.parent_path().string() + "\": " + ec.message();
        return false;
    }
    std::filesystem::path tmp = file;
    tmp += ".tmp";
    {
        // The enclosing block closes the stream before the rename, which Windows refuses for a
        // file still open.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(w.bytes.data()),
                  static_cast<std::streamsize>(w.bytes.size()));
        if (!out) {
            error = "cannot write \"" + tmp.string() + "\"";
            return false;
        }
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        // The message is built first because remove() overwrites ec.
        error = "cannot rename \"" + tmp.string() + "\": " + ec.message();
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

std::optional<TiledMesh> readCache(const std::filesystem::path& file, std::uint64_t key,
                                   std::string& problem) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;  // not cached yet: no problem to report
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    // At least 16 bytes, so taking the checksum's 8 off the size cannot wrap.
    if (bytes.size() < sizeof(kMagic) + sizeof(std::uint64_t)) {
        problem = "too short";
        return std::nullopt;
    }
    const std::size_t body = bytes.size() - sizeof(std::uint64_t);
    std::uint64_t stored;
    std::memcpy(&stored, bytes.data() + body, sizeof stored);
    if (stored != checksum(bytes.data(), body)) {
        problem = "checksum mismatch";
        return std::nullopt;
    }
    Reader r(bytes.data(), body);
    char magic[8];
    std::uint32_t format = 0, tiles = 0;
    std::uint64_t fileKey = 0;
    TiledMesh mesh;
    if (!r.get(magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0 || !r.get(format) ||
        format != kFormat) {
        problem = "not a navigation cache of this version";
        return std::nullopt;
    }
    if (!r.get(fileKey) || fileKey != key) {
        problem = "made from other geometry";
        return std::nullopt;
    }
    // maxTiles is tested against 1 before the cast, so a negative value cannot turn into a huge
    // limit for the tile count.
    if (!r.get(mesh.origin) || !r.get(mesh.tileWidth) || !r.get(mesh.maxTiles) ||
        !r.get(mesh.maxPolys) || !r.get(tiles) || mesh.maxTiles < 1 || mesh.maxPolys < 1 ||
        tiles > static_cast<std::uint32_t>(mesh.maxTiles)) {
        problem = "bad header";
        return std::nullopt;
    }
    mesh.tiles.resize(tiles);
    for (auto& t : mesh.tiles) {
        std::uint32_t size = 0;
        if (!r.get(size) || size == 0 || size > kMaxTileBytes || !r.get(t, size)) {
            problem = "truncated tile";
            return std::nullopt;
        }
    }
    if (r.left() != 0) {
        problem = "trailing bytes";
        return std::nullopt;
    }
    return mesh;
}

}  // namespace tq::nav
