#pragma once
// The progress store on disk: one SQLite database, `progress.db`, in the data
// folder. Every write is committed when it returns (WAL journal), so a crash
// or a kill of the process never loses it. Values are mirrored in memory: a
// write that the disk refuses (read-only, full) stays readable for the run,
// is logged once per kind of failure, and is retried with the next write.
//
// At open, a file that cannot be used *now* is never touched: one held by
// another program (locked) leaves this run on memory; a read-only file or
// folder is read and new progress lasts only this run. A file that is not a
// healthy database, or whose progress table has the wrong shape, is moved
// aside as `progress.db.corrupt-YYYYMMDD-HHMMSS` and a fresh store begins
// (with whatever values the odd table still gave up).

#include <cstdint>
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
    // Longest text a key may hold [bytes]; longer ones are refused.
    static constexpr std::size_t kMaxTextBytes = 64 * 1024;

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
    // Transactions committed to the file so far: a copy of the file made
    // when this has moved holds them (the browser copies it to IndexedDB).
    std::uint64_t commits() const { return commits_; }
    // True while writes reach the file.
    bool persistent() const { return db_ != nullptr && !sessionOnly_; }
    std::size_t pendingWrites() const { return dirty_.size(); }
    // Where a damaged file was moved at open; empty if none was.
    const std::filesystem::path& movedAside() const { return movedAside_; }
    // Changes the size cap of an open file (tests).
    void setMaxPageCount(int pages);

  private:
    enum class Health { Healthy, Damaged, Unavailable };
    enum class Write { Done, ValueRefused, StoreRefused };

    bool open();
    bool openFile(bool readOnly, bool immutable);
    bool openReadOnly(const std::string& why);
    Health checkHealthy(std::string& reason, int& code);
    bool useTable();
    void useJournal();
    void migrateWithoutRowid();
    void moveAside(const std::string& reason);
    void closeDb();
    bool load();
    void persist(const std::string& key);
    Write writeKey(const std::string& key);
    void dropKey(const std::string& key, const char* why);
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
    std::uint64_t commits_ = 0;
    bool sessionOnly_ = false;  // the file is used read-only or not at all this run
};

}  // namespace tq
