#pragma once
// The progress store on disk: one SQLite database, `progress.db`, in the data
// folder. Every write is committed when it returns (WAL journal), so a crash
// or a kill of the process never loses it. Values are mirrored in memory: a
// write that the disk refuses (read-only, full) stays readable for the run,
// is logged once per kind of failure, and is retried with the next write.
// A file that is not a database or fails the quick check at open is moved
// aside as `progress.db.corrupt-YYYYMMDD-HHMMSS` and a fresh store begins.

#include <filesystem>
#include <set>
#include <string>

#include "platform/engine/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tq {

class Log;

class SqliteStore : public MemoryStore {
  public:
    struct Options {
        bool readOnly = false;  // open without write access (tests, inspection)
        int maxPageCount = 0;   // > 0 caps the file's size in pages (tests: a full disk)
    };
    static constexpr const char* kFileName = "progress.db";

    // `$XDG_DATA_HOME/timberline-quarry`, else `~/.local/share/timberline-quarry`.
    static std::filesystem::path defaultDirectory();

    // Never fails: what cannot be opened is logged and the store runs in memory.
    SqliteStore(std::filesystem::path directory, Log& log, Options options);
    SqliteStore(std::filesystem::path directory, Log& log)
        : SqliteStore(directory, log, Options{}) {}
    ~SqliteStore() override;

    void setInt(std::string_view key, std::int32_t value) override;
    void setString(std::string_view key, std::string_view value) override;
    // Retries pending writes and checkpoints the journal into the file.
    void flush() override;
    // Closes the file; values stay readable, later writes only in memory.
    void close();

    const std::filesystem::path& path() const { return path_; }
    bool persistent() const { return db_ != nullptr; }
    std::size_t pendingWrites() const { return dirty_.size(); }
    // Where a damaged file was moved at open; empty if none was.
    const std::filesystem::path& movedAside() const { return movedAside_; }
    // Changes the size cap of an open file (tests).
    void setMaxPageCount(int pages);

  private:
    bool open();
    bool checkHealthy(std::string& reason);
    void moveAside(const std::string& reason);
    bool load();
    void persist(const std::string& key);
    bool writeKey(const std::string& key);
    void reportFailure(int code, const char* what);

    std::filesystem::path directory_;
    std::filesystem::path path_;
    std::filesystem::path movedAside_;
    Log& log_;
    Options options_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    std::set<std::string, std::less<>> dirty_;
    bool closed_ = false;
};

}  // namespace tq
