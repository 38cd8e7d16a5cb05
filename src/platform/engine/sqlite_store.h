#pragma once
// The progress store on disk: one SQLite database, `progress.db`, in the data
// folder. Every write is committed when it returns (WAL journal), so a crash
// or a kill of the process never loses it. Values are mirrored in memory: a
// write that the disk refuses (read-only, full) stays readable for the run,
// is logged once per kind of failure, and is retried with the next write.
//
// Nothing ever waits for the disk or for another program: a write that finds
// the file locked stays pending and update() tries again at a later frame
// (once a second at most); a file held by another program at open is opened
// when it is let go, and what it holds joins this run's values (those set
// this run win). A disk too full for the journal's shared-memory file is read
// with the journal's index in memory instead, and writes are retried until
// there is room. If the file is deleted or replaced while the game runs
// (its path names another file, or none), one line says so and this run's
// values are written to a fresh file at the path.
//
// At open, a read-only file or folder is read (its journal too; where the
// journal cannot be read in place, from a copy in the temporary folder) and
// new progress lasts only this run. A file that is not a healthy database,
// or whose progress table has the wrong shape, is moved aside as
// `progress.db.corrupt-YYYYMMDD-HHMMSS` and a fresh store begins (with
// whatever values the odd table still gave up).
//
// Keys are texts of at most kMaxKeyBytes bytes without a NUL byte; other
// keys are refused with one line and not stored. Reminders live in a table
// of their own in the same file.

#include <sys/types.h>

#include <chrono>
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
    // Longest key [bytes]; longer ones are refused.
    static constexpr std::size_t kMaxKeyBytes = 256;
    // Shortest time between two retries by update() [s].
    static constexpr double kRetrySeconds = 1.0;

    // `$XDG_DATA_HOME/timberline-quarry`, else `~/.local/share/timberline-quarry`.
    static std::filesystem::path defaultDirectory();

    // Never fails: what cannot be opened is logged and the store runs in memory.
    SqliteStore(std::filesystem::path directory, Log& log, Options options);
    SqliteStore(std::filesystem::path directory, Log& log)
        : SqliteStore(directory, log, Options{}) {}
    ~SqliteStore() override;

    void setInt(std::string_view key, std::int32_t value) override;
    void setString(std::string_view key, std::string_view value) override;
    void setReminders(std::vector<StoredReminder> reminders) override;
    // Retries pending writes and checkpoints the journal into the file.
    void flush() override;
    bool allWritten() const override { return dirty_.empty() && !remindersDirty_; }
    // Calls retryPending() when kRetrySeconds have passed since the last try.
    void update() override;
    // Now: opens a file that was held or unusable, writes a fresh file where
    // the old one went, and retries pending writes. Never waits.
    void retryPending();
    // Closes the file; values stay readable, later writes only in memory.
    void close();

    const std::filesystem::path& path() const { return path_; }
    // Transactions committed to the file so far: a copy of the file (and its
    // journal) made once this has moved holds them; the browser copies them
    // to IndexedDB then.
    std::uint64_t commits() const { return commits_; }
    // True while writes reach the file.
    bool persistent() const { return db_ != nullptr && !sessionOnly_; }
    // Keys (and the reminders, as one) not yet on disk.
    std::size_t pendingWrites() const { return dirty_.size() + (remindersDirty_ ? 1 : 0); }
    // Where a damaged file was moved at open; empty if none was.
    const std::filesystem::path& movedAside() const { return movedAside_; }
    // Changes the size cap of an open file (tests).
    void setMaxPageCount(int pages);

  private:
    enum class Health { Healthy, Damaged, Unavailable };
    enum class Write { Done, ValueRefused, StoreRefused };
    // How a file is opened: shared with other programs; with the journal's
    // index in our memory (no -shm file, and no other program meanwhile); or
    // as it lies, journal unread (nobody may write anything here).
    enum class Mode { Shared, Private, AsItLies };

    bool open();
    bool openFile(bool readOnly, Mode mode, const std::filesystem::path& file);
    bool openFile(bool readOnly, Mode mode) { return openFile(readOnly, mode, path_); }
    bool openReadOnly(const std::string& why);
    bool readJournalCopy();
    void waitForLock(const std::string& reason);
    bool keyAccepted(std::string_view key);
    bool fileReplaced() const;
    void rememberFile();
    void startAfresh();
    void writePending();
    bool writeReminders();
    void loadReminders();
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
    bool remindersDirty_ = false;
    bool closed_ = false;
    std::uint64_t commits_ = 0;
    bool sessionOnly_ = false;  // the file is used read-only or not at all this run
    dev_t fileDevice_ = 0;      // which file the path named when we opened it
    ino_t fileInode_ = 0;
    dev_t walDevice_ = 0;       // and which journal went with it
    ino_t walInode_ = 0;
    std::chrono::steady_clock::time_point lastRetry_{};
};

}  // namespace tq
