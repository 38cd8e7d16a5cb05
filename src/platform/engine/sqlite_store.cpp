#include "platform/engine/sqlite_store.h"

#include <sqlite3.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include "platform/engine/log.h"

namespace tq {

namespace fs = std::filesystem;

namespace {

const char* kSchema =
    "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
// The value column has no type: SQLite keeps an integer an integer and a text a text.
const char* kUpsert =
    "INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = "
    "excluded.value";

std::string stamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

fs::path SqliteStore::defaultDirectory() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "timberline-quarry";
    const char* home = std::getenv("HOME");
    fs::path base = home && *home ? fs::path(home) : fs::current_path();
    return base / ".local" / "share" / "timberline-quarry";
}

SqliteStore::SqliteStore(fs::path directory, Log& log, Options options)
    : directory_(std::move(directory)), log_(log), options_(options) {
    path_ = directory_ / kFileName;
    open();
}

SqliteStore::~SqliteStore() { close(); }

void SqliteStore::close() {
    closed_ = true;
    if (upsert_) sqlite3_finalize(upsert_);
    upsert_ = nullptr;
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool SqliteStore::open() {
    std::error_code ec;
    if (!options_.readOnly) fs::create_directories(directory_, ec);
    if (ec) {
        log_.errorOnce("store-open", "cannot create the progress folder \"" + directory_.string() +
                                         "\" (" + ec.message() +
                                         "); progress is kept for this run only");
        return false;
    }
    const bool existed = fs::exists(path_, ec);
    for (int attempt = 0; attempt < 2; ++attempt) {
        int flags =
            options_.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        int rc = sqlite3_open_v2(path_.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            log_.errorOnce("store-open", "cannot open the progress store \"" + path_.string() +
                                             "\" (" + sqlite3_errstr(rc) +
                                             "); progress is kept for this run only");
            close();
            closed_ = false;
            return false;
        }
        sqlite3_busy_timeout(db_, 200);
        std::string reason;
        if (!existed || attempt > 0 || checkHealthy(reason)) break;
        if (options_.readOnly) {
            log_.error("the progress store \"" + path_.string() + "\" is damaged (" + reason +
                       "); reading nothing from it");
            close();
            closed_ = false;
            return false;
        }
        close();
        closed_ = false;
        moveAside(reason);
    }
    if (!options_.readOnly) {
        // WAL: a committed write is in the journal file before the call returns;
        // NORMAL sync keeps it through a crash or kill of the process.
        exec(db_, "PRAGMA journal_mode=WAL");
        exec(db_, "PRAGMA synchronous=NORMAL");
        if (options_.maxPageCount > 0) setMaxPageCount(options_.maxPageCount);
        if (!exec(db_, kSchema)) reportFailure(sqlite3_errcode(db_), "create the progress table");
    }
    load();
    if (!options_.readOnly)
        sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
    return true;
}

bool SqliteStore::checkHealthy(std::string& reason) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        reason = sqlite3_errmsg(db_);
        return false;
    }
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(st, 0);
        std::string result = text ? reinterpret_cast<const char*>(text) : "";
        if (result != "ok") reason = "quick check: " + result;
    } else {
        reason = sqlite3_errmsg(db_);
    }
    sqlite3_finalize(st);
    return reason.empty();
}

void SqliteStore::moveAside(const std::string& reason) {
    // Never overwrite an earlier bad file: add a counter when the name is taken.
    std::error_code ec;
    fs::path target = path_;
    target += ".corrupt-" + stamp();
    for (int n = 1; fs::exists(target, ec); ++n) {
        target = path_;
        target += ".corrupt-" + stamp() + "-" + std::to_string(n);
    }
    fs::rename(path_, target, ec);
    if (ec) {
        log_.error("the progress store \"" + path_.string() + "\" is damaged (" + reason +
                   ") and could not be moved aside (" + ec.message() +
                   "); progress is kept for this run only");
        return;
    }
    // Its journal belongs to it, not to the fresh file.
    for (const char* side : {"-wal", "-shm"}) {
        fs::path from = path_;
        from += side;
        if (!fs::exists(from, ec)) continue;
        fs::path to = target;
        to += side;
        fs::rename(from, to, ec);
    }
    movedAside_ = target;
    log_.error("the progress store \"" + path_.string() + "\" is damaged (" + reason +
               "); moved it to \"" + target.string() + "\" and started a fresh store");
}

bool SqliteStore::load() {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM kv", -1, &st, nullptr) != SQLITE_OK) {
        // A read-only store made by something else may lack the table: nothing stored.
        return false;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* k = sqlite3_column_text(st, 0);
        if (!k) continue;
        std::string key(reinterpret_cast<const char*>(k));
        switch (sqlite3_column_type(st, 1)) {
            case SQLITE_INTEGER: {
                sqlite3_int64 v = sqlite3_column_int64(st, 1);
                if (v < INT32_MIN || v > INT32_MAX) {
                    log_.errorOnce("store-range", "progress key \"" + key +
                                                      "\" holds a number outside 32 bits; ignored");
                    break;
                }
                values_.insert_or_assign(key, Value(static_cast<std::int32_t>(v)));
                break;
            }
            case SQLITE_TEXT: {
                const unsigned char* t = sqlite3_column_text(st, 1);
                values_.insert_or_assign(key, Value(std::string(reinterpret_cast<const char*>(t))));
                break;
            }
            default:
                break;  // a hand-edited real or blob is no value of ours
        }
    }
    sqlite3_finalize(st);
    return true;
}

void SqliteStore::setMaxPageCount(int pages) {
    if (!db_) return;
    exec(db_, ("PRAGMA max_page_count=" + std::to_string(pages)).c_str());
}

void SqliteStore::setInt(std::string_view key, std::int32_t value) {
    MemoryStore::setInt(key, value);
    persist(std::string(key));
}

void SqliteStore::setString(std::string_view key, std::string_view value) {
    MemoryStore::setString(key, value);
    persist(std::string(key));
}

bool SqliteStore::writeKey(const std::string& key) {
    auto it = values_.find(key);
    if (it == values_.end()) return true;
    sqlite3_reset(upsert_);
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (const auto* i = std::get_if<std::int32_t>(&it->second))
        sqlite3_bind_int(upsert_, 2, *i);
    else {
        const std::string& s = std::get<std::string>(it->second);
        sqlite3_bind_text(upsert_, 2, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    int rc = sqlite3_step(upsert_);
    sqlite3_reset(upsert_);
    if (rc != SQLITE_DONE) {
        reportFailure(rc, "save progress");
        return false;
    }
    return true;
}

void SqliteStore::persist(const std::string& key) {
    dirty_.insert(key);
    if (closed_) return;
    if (!db_ && !open()) return;  // the folder may have become writable
    if (!upsert_) {
        reportFailure(SQLITE_READONLY, "save progress");
        return;
    }
    if (dirty_.size() == 1) {
        // The usual case: one statement, committed on its own.
        if (writeKey(key)) dirty_.clear();
        return;
    }
    // Earlier writes failed: retry them with this one, all or nothing.
    if (!exec(db_, "BEGIN IMMEDIATE")) {
        reportFailure(sqlite3_errcode(db_), "save progress");
        return;
    }
    for (const std::string& k : dirty_) {
        if (!writeKey(k)) {
            exec(db_, "ROLLBACK");
            return;
        }
    }
    if (!exec(db_, "COMMIT")) {
        reportFailure(sqlite3_errcode(db_), "save progress");
        exec(db_, "ROLLBACK");
        return;
    }
    dirty_.clear();
}

void SqliteStore::flush() {
    MemoryStore::flush();
    if (!db_ || closed_) return;
    if (!dirty_.empty()) {
        std::string any = *dirty_.begin();
        persist(any);
    }
    exec(db_, "PRAGMA wal_checkpoint(TRUNCATE)");
}

void SqliteStore::reportFailure(int code, const char* what) {
    int primary = code & 0xff;
    log_.errorOnce("store-write-" + std::to_string(primary),
                   std::string("cannot ") + what + " to \"" + path_.string() + "\" (" +
                       sqlite3_errstr(primary) +
                       "); the values stay in memory for this run and are written again later");
}

}  // namespace tq
