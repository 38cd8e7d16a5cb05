// The SQLite progress store, in the order a run meets it:
//   schema and error kinds ........ kSchema, isUnavailable(), refusesTheValue()
//   opening ....................... open(), openFile(), openReadOnly(), readJournalCopy(),
//                                   waitForLock()
//   is the file ours .............. checkHealthy(), useTable(), moveAside()
//   reading ....................... load(), loadReminders()
//   writing ....................... setInt(), setString(), persist(), writePending()
//   later frames .................. update(), retryPending(), fileReplaced(), startAfresh()
#include "platform/engine/sqlite_store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "platform/engine/log.h"

namespace tq {

namespace fs = std::filesystem;

namespace {

// A rowid table: a key's row never shares its page with another key's long
// text, so small writes stay fast whatever else is stored.
const char* kSchema = "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, value)";
const char* kRemindersSchema =
    "CREATE TABLE IF NOT EXISTS reminders(id INTEGER PRIMARY KEY, fire_time INTEGER NOT NULL, "
    "channel TEXT NOT NULL, title TEXT NOT NULL, body TEXT NOT NULL)";
// The value column has no type: SQLite keeps an integer an integer and a text a text.
const char* kUpsert =
    "INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = "
    "excluded.value";

// Failures that say nothing about the file itself: another program holds it,
// or we may not write or read it here. Such a file is never moved.
bool isUnavailable(int code) {
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
        case SQLITE_NOMEM:
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_INTERRUPT:
            return true;
        default:
            return false;
    }
}

// Failures that belong to the value being written, not to the store.
bool refusesTheValue(int code) {
    switch (code & 0xff) {
        case SQLITE_CONSTRAINT:
        case SQLITE_TOOBIG:
        case SQLITE_MISMATCH:
        case SQLITE_RANGE:
            return true;
        default:
            return false;
    }
}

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

bool isBusy(int code) {
    return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
}

// The journal's shared-memory file could not be made or grown: a full disk.
bool noRoomForSharedMemory(int code) {
    return code == SQLITE_IOERR_SHMSIZE || code == SQLITE_IOERR_SHMOPEN ||
           code == SQLITE_IOERR_SHMMAP || (code & 0xff) == SQLITE_FULL;
}

// A file name as the path of a "file:" URI: every byte but the unreserved
// ones and '/' percent-encoded, so '#', '?' and '%' stay part of the name.
std::string uriPath(const std::string& name) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string printable(std::string_view key) {
    std::string out;
    for (char c : key.substr(0, 40)) out += c == '\0' ? '?' : c;
    return key.size() > 40 ? out + "..." : out;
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
    closeDb();
}

void SqliteStore::closeDb() {
    if (upsert_) sqlite3_finalize(upsert_);
    upsert_ = nullptr;
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool SqliteStore::openFile(bool readOnly, Mode mode, const fs::path& file) {
#if defined(__EMSCRIPTEN__)
    // A browser page has no shared memory between connections, and one
    // connection only: the journal's index always lives in ours.
    if (mode == Mode::Shared) mode = Mode::Private;
#endif
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    std::string name = file.string();
    if (mode == Mode::AsItLies) {
        // Nobody may write here, not even a journal: read the file as it lies.
        name = "file:" + uriPath(name) + "?immutable=1";
        flags |= SQLITE_OPEN_URI;
    }
    const int rc = sqlite3_open_v2(name.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        log_.errorOnce("store-open", "cannot open the progress store \"" + path_.string() +
                                         "\" (" + sqlite3_errstr(rc) +
                                         "); progress is kept for this run only");
        closeDb();
        return false;
    }
    // No busy timeout: a locked file is tried again at a later frame, never
    // waited for. Private mode keeps the journal's index in our memory, so no
    // -shm file has to be made (set before the first read, as SQLite asks).
    if (mode == Mode::Private) exec(db_, "PRAGMA locking_mode=EXCLUSIVE");
    sqlite3_commit_hook(
        db_,
        [](void* self) {
            ++static_cast<SqliteStore*>(self)->commits_;
            return 0;  // let it commit
        },
        this);
    return true;
}

void SqliteStore::waitForLock(const std::string& reason) {
    closeDb();
    log_.errorOnce("store-held", "the progress store \"" + path_.string() +
                                     "\" is in use by another program (" + reason +
                                     "); progress is kept in memory and the file is tried "
                                     "again later");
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
    if (fs::is_directory(path_, ec)) {
        log_.errorOnce("store-open", "the progress store \"" + path_.string() +
                                         "\" is a folder, not a file; progress is kept for "
                                         "this run only and the folder is left as it is");
        sessionOnly_ = true;
        return false;
    }
    bool existed = fs::exists(path_, ec);
    // Where we may not write, read what the file holds and keep new progress
    // for this run (access() also sees a read-only mount).
    if (!options_.readOnly &&
        (access(directory_.c_str(), W_OK) != 0 || (existed && access(path_.c_str(), W_OK) != 0))) {
        if (!existed) {
            log_.errorOnce("store-open", "the progress folder \"" + directory_.string() +
                                             "\" is read-only; progress is kept for this run only");
            sessionOnly_ = true;
            return false;
        }
        return openReadOnly("it is read-only");
    }
    Mode mode = Mode::Shared;
    std::string noRoom;  // why the shared-memory file could not be made
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!openFile(options_.readOnly, mode)) return false;
        std::string reason;
        int code = SQLITE_OK;
        const Health health = existed ? checkHealthy(reason, code) : Health::Healthy;
        if (health == Health::Healthy) break;
        closeDb();
        if (health == Health::Unavailable) {
            const int primary = code & 0xff;
            if (isBusy(code)) {
                waitForLock(reason);
                return false;
            }
            if (mode == Mode::Shared && noRoomForSharedMemory(code)) {
                // A nearly full disk: read with the journal's index in memory.
                noRoom = reason;
                mode = Mode::Private;
                continue;
            }
            if (!options_.readOnly &&
                (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM))
                return openReadOnly(reason);
            log_.error("cannot read the progress store \"" + path_.string() + "\" (" + reason +
                       "); progress is kept for this run only and the file is left as it is");
            sessionOnly_ = true;
            return false;
        }
        if (options_.readOnly) {
            log_.error("the progress store \"" + path_.string() + "\" is damaged (" + reason +
                       "); reading nothing from it");
            return false;
        }
        moveAside(reason);
        if (movedAside_.empty()) {
            sessionOnly_ = true;
            return false;
        }
        existed = false;
    }
    if (!db_) return false;
    if (!options_.readOnly && !useTable()) {
        if (isBusy(sqlite3_errcode(db_))) waitForLock(sqlite3_errmsg(db_));
        return false;
    }
    rememberFile();
    load();
    if (!noRoom.empty())
        log_.error("the progress store \"" + path_.string() + "\" has no room for its "
                   "shared-memory file (" + noRoom + "); loaded the progress it holds, keeping "
                   "the file to this game, and saving as room allows");
    if (!options_.readOnly &&
        sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) !=
            SQLITE_OK) {
        log_.errorOnce("store-prepare", "cannot prepare the progress write for \"" +
                                            path_.string() + "\" (" + sqlite3_errmsg(db_) +
                                            "); progress is kept for this run only");
        upsert_ = nullptr;
    }
    return true;
}

bool SqliteStore::openReadOnly(const std::string& why) {
    sessionOnly_ = true;
    // A journal-mode file needs its shared-memory file beside it. Where that
    // cannot be made and there is a journal, read a copy of both elsewhere;
    // with no journal, the file as it lies is all there is.
    fs::path wal = path_;
    wal += "-wal";
    std::error_code ec;
    const bool journal = fs::file_size(wal, ec) > 0 && !ec;
    bool ok = openFile(true, Mode::Shared);
    std::string reason;
    int code = SQLITE_OK;
    if (ok && checkHealthy(reason, code) == Health::Healthy) {
        load();
    } else {
        closeDb();
        ok = false;
        if (journal) ok = readJournalCopy();
        if (!ok && openFile(true, Mode::AsItLies) && checkHealthy(reason, code) == Health::Healthy) {
            load();
            if (journal) {
                closeDb();
                log_.error("the progress store \"" + path_.string() + "\" cannot be written (" +
                           why + "); loaded the progress in the file itself, but not the latest "
                           "progress in its journal \"" + wal.string() +
                           "\", which cannot be read here; new progress lasts only this session");
                return true;
            }
            ok = true;
        }
    }
    closeDb();
    if (!ok) {
        log_.error("cannot read the progress store \"" + path_.string() + "\" (" +
                   (reason.empty() ? why : reason) +
                   "); progress is kept for this run only and the file is left as it is");
        return false;
    }
    log_.error("the progress store \"" + path_.string() + "\" cannot be written (" + why +
               "); loaded the progress it holds, new progress lasts only this session");
    return true;
}

// Reads the file and its journal from copies in the temporary folder, where
// the shared-memory file can be made; the originals are not touched.
bool SqliteStore::readJournalCopy() {
    std::error_code ec;
    std::string tmpl = (fs::temp_directory_path(ec) / "timberline-store-XXXXXX").string();
    if (ec || !mkdtemp(tmpl.data())) return false;
    const fs::path dir = tmpl;
    const fs::path copy = dir / kFileName;
    fs::path wal = path_, walCopy = copy;
    wal += "-wal";
    walCopy += "-wal";
    bool ok = fs::copy_file(path_, copy, ec) && fs::copy_file(wal, walCopy, ec);
    std::string reason;
    int code = SQLITE_OK;
    ok = ok && openFile(false, Mode::Shared, copy) &&
         checkHealthy(reason, code) == Health::Healthy && load();
    closeDb();
    fs::remove_all(dir, ec);
    return ok;
}

SqliteStore::Health SqliteStore::checkHealthy(std::string& reason, int& code) {
    reason.clear();
    sqlite3_stmt* st = nullptr;
    code = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &st, nullptr);
    if (code == SQLITE_OK) {
        code = sqlite3_step(st);
        if (code == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(st, 0);
            std::string result = text ? reinterpret_cast<const char*>(text) : "";
            code = SQLITE_OK;
            if (result != "ok") reason = "quick check: " + result;
        } else {
            code = sqlite3_extended_errcode(db_);
            reason = sqlite3_errmsg(db_);
        }
    } else {
        code = sqlite3_extended_errcode(db_);
        reason = sqlite3_errmsg(db_);
    }
    sqlite3_finalize(st);
    if (reason.empty()) return Health::Healthy;
    return code != SQLITE_OK && isUnavailable(code) ? Health::Unavailable : Health::Damaged;
}

// Makes sure `kv` is a table we can read and write the way we expect, before
// anything is written to the file. The
// older keyed layout (WITHOUT ROWID) is carried over in one transaction; a
// table of any other shape goes aside with its file, and what it still gave
// up is written to the fresh store.
bool SqliteStore::useTable() {
    std::string problem;
    bool withoutRowid = false;
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, "SELECT type, wr, strict, ncol FROM pragma_table_list('kv') "
                                    "WHERE schema = 'main'",
                               -1, &st, nullptr) != SQLITE_OK) {
            problem = sqlite3_errmsg(db_);
        } else if (sqlite3_step(st) == SQLITE_ROW) {
            const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            withoutRowid = sqlite3_column_int(st, 1) != 0;
            if (type != "table")
                problem = "it is a " + type;
            else if (sqlite3_column_int(st, 2) != 0)
                problem = "it has strict types";
            else if (sqlite3_column_int(st, 3) != 2)
                problem = "it has " + std::to_string(sqlite3_column_int(st, 3)) + " columns";
        }
        sqlite3_finalize(st);
    }
    if (problem.empty()) {
        // Columns: a text primary key "key" and an untyped "value".
        sqlite3_stmt* st = nullptr;
        int seen = 0;
        if (sqlite3_prepare_v2(db_, "SELECT name, upper(type), pk FROM pragma_table_info('kv')",
                               -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                ++seen;
                const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
                const int pk = sqlite3_column_int(st, 2);
                const bool fits = (name == "key" && type == "TEXT" && pk == 1) ||
                                  (name == "value" && (type.empty() || type == "BLOB") && pk == 0);
                if (!fits && problem.empty()) problem = "its column \"" + name + "\" is not ours";
            }
        }
        sqlite3_finalize(st);
        if (seen != 0 && seen != 2 && problem.empty()) problem = "it has no key column";
    }
    if (problem.empty()) {
        useJournal();
        if (withoutRowid) migrateWithoutRowid();
        if (!exec(db_, kSchema)) {
            if (!isBusy(sqlite3_errcode(db_)))
                reportFailure(sqlite3_errcode(db_), "create the progress table");
            return false;
        }
        // Where there is no room for it yet, it is made with the first reminder.
        exec(db_, kRemindersSchema);
        return true;
    }
    // Keep what can be read, put the file aside untouched, start afresh.
    load();
    const auto salvaged = values_;
    remindersDirty_ = !reminders_.empty();
    closeDb();
    moveAside("its progress table has the wrong shape: " + problem);
    if (movedAside_.empty() || !openFile(false, Mode::Shared)) {
        sessionOnly_ = true;
        return false;
    }
    useJournal();
    if (!exec(db_, kSchema)) {
        reportFailure(sqlite3_errcode(db_), "create the progress table");
        return false;
    }
    if (sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) ==
        SQLITE_OK) {
        exec(db_, "BEGIN IMMEDIATE");
        for (const auto& [key, value] : salvaged) writeKey(key);
        exec(db_, "COMMIT");
        sqlite3_finalize(upsert_);
        upsert_ = nullptr;
    }
    return true;
}

void SqliteStore::useJournal() {
    // WAL: a committed write is in the journal file before the call returns;
    // NORMAL sync keeps it through a crash or kill of the process.
    exec(db_, "PRAGMA journal_mode=WAL");
    exec(db_, "PRAGMA synchronous=NORMAL");
    if (options_.maxPageCount > 0) setMaxPageCount(options_.maxPageCount);
}

void SqliteStore::migrateWithoutRowid() {
    const bool ok = exec(db_, "BEGIN IMMEDIATE") &&
                    exec(db_, "CREATE TABLE kv_rowid(key TEXT PRIMARY KEY NOT NULL, value)") &&
                    exec(db_, "INSERT INTO kv_rowid(key, value) SELECT key, value FROM kv") &&
                    exec(db_, "DROP TABLE kv") &&
                    exec(db_, "ALTER TABLE kv_rowid RENAME TO kv") && exec(db_, "COMMIT");
    if (!ok) {
        const std::string why = sqlite3_errmsg(db_);
        exec(db_, "ROLLBACK");
        // The old layout still works; it is only slower beside long texts.
        log_.errorOnce("store-migrate", "cannot update the layout of the progress store \"" +
                                            path_.string() + "\" (" + why + "); using it as it is");
    }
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
    loadReminders();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM kv", -1, &st, nullptr) != SQLITE_OK) {
        // A read-only store made by something else may lack the table: nothing stored.
        return false;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* k = sqlite3_column_text(st, 0);
        if (!k) continue;
        std::string key(reinterpret_cast<const char*>(k),
                        static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
        // A value set this run is newer than the file's.
        if (dirty_.contains(key) || !keyAccepted(key)) continue;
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
                const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes(st, 1));
                if (bytes > kMaxTextBytes) {
                    log_.errorOnce("store-long", "progress key \"" + key + "\" holds a text of " +
                                                     std::to_string(bytes) +
                                                     " bytes, over the limit; ignored");
                    break;
                }
                values_.insert_or_assign(
                    key, Value(std::string(reinterpret_cast<const char*>(t), bytes)));
                break;
            }
            default:
                break;  // a hand-edited real or blob is no value of ours
        }
    }
    sqlite3_finalize(st);
    return true;
}

void SqliteStore::loadReminders() {
    if (remindersDirty_) return;  // this run's list is newer
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT id, fire_time, channel, title, body FROM reminders", -1,
                           &st, nullptr) != SQLITE_OK)
        return;  // an older file: no reminders kept yet
    std::vector<StoredReminder> found;
    int skipped = 0;
    auto text = [&](int col) {
        const unsigned char* t = sqlite3_column_text(st, col);
        return t ? std::string(reinterpret_cast<const char*>(t),
                               static_cast<std::size_t>(sqlite3_column_bytes(st, col)))
                 : std::string();
    };
    while (sqlite3_step(st) == SQLITE_ROW) {
        const sqlite3_int64 id = sqlite3_column_int64(st, 0);
        const sqlite3_int64 when = sqlite3_column_int64(st, 1);
        if (sqlite3_column_type(st, 1) != SQLITE_INTEGER || id < 1 || id > INT32_MAX ||
            when < StoredReminder::kEarliest || when > StoredReminder::kLatest) {
            ++skipped;
            continue;
        }
        found.push_back({static_cast<std::int32_t>(id), when, text(2), text(3), text(4)});
    }
    sqlite3_finalize(st);
    if (skipped)
        log_.errorOnce("store-reminders", "the progress store \"" + path_.string() + "\" holds " +
                                              std::to_string(skipped) +
                                              " reminder(s) with an id or time out of range; "
                                              "ignored");
    reminders_ = std::move(found);
}

void SqliteStore::setMaxPageCount(int pages) {
    if (!db_) return;
    exec(db_, ("PRAGMA max_page_count=" + std::to_string(pages)).c_str());
}

bool SqliteStore::keyAccepted(std::string_view key) {
    if (key.find('\0') != std::string_view::npos) {
        // SQLite and the old files end a key at its NUL: it would read back as
        // another key.
        log_.errorOnce("store-key-nul-" + printable(key),
                       "progress key \"" + printable(key) +
                           "\" holds a NUL byte (shown as ?); refused, not stored");
        return false;
    }
    if (key.size() > kMaxKeyBytes) {
        log_.errorOnce("store-key-long-" + printable(key),
                       "progress key \"" + printable(key) + "\" is " + std::to_string(key.size()) +
                           " bytes long, over the " + std::to_string(kMaxKeyBytes) +
                           "-byte limit; refused, not stored");
        return false;
    }
    return true;
}

void SqliteStore::setInt(std::string_view key, std::int32_t value) {
    if (!keyAccepted(key)) return;
    MemoryStore::setInt(key, value);
    persist(std::string(key));
}

void SqliteStore::setString(std::string_view key, std::string_view value) {
    if (!keyAccepted(key)) return;
    if (value.size() > kMaxTextBytes) {
        log_.error("progress key \"" + std::string(key) + "\": a text of " +
                   std::to_string(value.size()) + " bytes is over the " +
                   std::to_string(kMaxTextBytes) + "-byte limit; not saved");
        return;
    }
    MemoryStore::setString(key, value);
    persist(std::string(key));
}

void SqliteStore::setReminders(std::vector<StoredReminder> reminders) {
    MemoryStore::setReminders(std::move(reminders));
    remindersDirty_ = true;
    persist({});
}

SqliteStore::Write SqliteStore::writeKey(const std::string& key) {
    auto it = values_.find(key);
    if (it == values_.end()) return Write::Done;
    sqlite3_reset(upsert_);
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (const auto* i = std::get_if<std::int32_t>(&it->second))
        sqlite3_bind_int(upsert_, 2, *i);
    else {
        const std::string& s = std::get<std::string>(it->second);
        sqlite3_bind_text(upsert_, 2, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    const int rc = sqlite3_step(upsert_);
    sqlite3_reset(upsert_);
    if (rc == SQLITE_DONE) return Write::Done;
    if (refusesTheValue(rc)) {
        dropKey(key, sqlite3_errmsg(db_));
        return Write::ValueRefused;
    }
    reportFailure(rc, "save progress");
    return Write::StoreRefused;
}

// The store will never take this value: waiting for it would hold back every
// other key, so it lives in memory only.
void SqliteStore::dropKey(const std::string& key, const char* why) {
    dirty_.erase(key);
    log_.errorOnce("store-drop-" + key, "progress key \"" + key + "\" cannot be saved (" + why +
                                            "); it is kept for this run only");
}

// The whole list, inside the caller's transaction: reminders are few.
bool SqliteStore::writeReminders() {
    if (!exec(db_, kRemindersSchema) || !exec(db_, "DELETE FROM reminders")) {
        reportFailure(sqlite3_extended_errcode(db_), "save the reminders");
        return false;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "INSERT OR REPLACE INTO reminders(id, fire_time, channel, title, body) "
                           "VALUES(?1, ?2, ?3, ?4, ?5)",
                           -1, &st, nullptr) != SQLITE_OK) {
        reportFailure(sqlite3_extended_errcode(db_), "save the reminders");
        return false;
    }
    bool ok = true;
    for (const StoredReminder& r : reminders_) {
        sqlite3_reset(st);
        sqlite3_bind_int(st, 1, r.id);
        sqlite3_bind_int64(st, 2, r.fireTime);
        sqlite3_bind_text(st, 3, r.channel.data(), static_cast<int>(r.channel.size()),
                          SQLITE_STATIC);
        sqlite3_bind_text(st, 4, r.title.data(), static_cast<int>(r.title.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 5, r.text.data(), static_cast<int>(r.text.size()), SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_DONE) {
            reportFailure(sqlite3_extended_errcode(db_), "save the reminders");
            ok = false;
            break;
        }
    }
    sqlite3_finalize(st);
    return ok;
}

void SqliteStore::persist(const std::string& key) {
    if (!key.empty()) dirty_.insert(key);
    if (closed_ || sessionOnly_) return;
    if (!db_ && !open()) return;  // the folder may have become writable, the lock gone
    if (sessionOnly_ || !db_) return;
    if (fileReplaced()) startAfresh();
    if (!db_) return;
    writePending();
}

void SqliteStore::writePending() {
    if (dirty_.empty() && !remindersDirty_) return;
    if (!upsert_) {
        reportFailure(SQLITE_READONLY, "save progress");
        return;
    }
    if (dirty_.size() == 1 && !remindersDirty_) {
        // The usual case: one statement, committed on its own.
        const std::string key = *dirty_.begin();  // a refused one leaves the set
        if (writeKey(key) == Write::Done) dirty_.clear();
        return;
    }
    // Earlier writes failed: retry them with this one in one transaction. A
    // value the store refuses is dropped; a store that refuses keeps them all.
    if (!exec(db_, "BEGIN IMMEDIATE")) {
        reportFailure(sqlite3_extended_errcode(db_), "save progress");
        return;
    }
    const std::vector<std::string> keys(dirty_.begin(), dirty_.end());
    for (const std::string& k : keys) {
        if (writeKey(k) == Write::StoreRefused) {
            exec(db_, "ROLLBACK");
            return;
        }
    }
    if (remindersDirty_ && !writeReminders()) {
        exec(db_, "ROLLBACK");
        return;
    }
    if (!exec(db_, "COMMIT")) {
        reportFailure(sqlite3_extended_errcode(db_), "save progress");
        exec(db_, "ROLLBACK");
        return;
    }
    dirty_.clear();
    remindersDirty_ = false;
}

void SqliteStore::flush() {
    MemoryStore::flush();
    if (closed_) return;
    retryPending();
    if (db_) exec(db_, "PRAGMA wal_checkpoint(TRUNCATE)");
}

void SqliteStore::update() {
    if (closed_ || sessionOnly_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastRetry_ < std::chrono::duration<double>(kRetrySeconds)) return;
    lastRetry_ = now;
    retryPending();
}

void SqliteStore::retryPending() {
    if (closed_ || sessionOnly_) return;
    if (!db_ && !open()) return;
    if (!db_) return;
    if (fileReplaced()) startAfresh();
    if (db_) writePending();
}

namespace {
bool sameFile(const fs::path& p, dev_t device, ino_t inode) {
    struct stat st {};
    return inode != 0 && stat(p.c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode;
}
fs::path journalOf(const fs::path& p) {
    fs::path wal = p;
    wal += "-wal";
    return wal;
}
}  // namespace

void SqliteStore::rememberFile() {
    struct stat st {};
    fileInode_ = walInode_ = 0;
    if (stat(path_.c_str(), &st) == 0) {
        fileDevice_ = st.st_dev;
        fileInode_ = st.st_ino;
    }
    if (stat(journalOf(path_).c_str(), &st) == 0) {
        walDevice_ = st.st_dev;
        walInode_ = st.st_ino;
    }
}

// The path no longer names the file we hold open (deleted, or another file
// moved over it): writes would go where nobody reads them.
bool SqliteStore::fileReplaced() const {
    return db_ && fileInode_ != 0 && !sameFile(path_, fileDevice_, fileInode_);
}

void SqliteStore::startAfresh() {
    // SQLite leaves the journal of a file that moved where it was; it is the
    // old file's and must not be read into the new one. What it held is in
    // memory and written again below.
    closeDb();
    if (sameFile(journalOf(path_), walDevice_, walInode_)) {
        std::error_code ec;
        fs::remove(journalOf(path_), ec);
        fs::path shm = path_;
        shm += "-shm";
        fs::remove(shm, ec);
    }
    fileInode_ = walInode_ = 0;
    for (const auto& [key, value] : values_) dirty_.insert(key);
    remindersDirty_ = true;
    log_.error("the progress store \"" + path_.string() +
               "\" was deleted or replaced while the game ran; writing this run's progress to "
               "the file there afresh");
    open();
}

void SqliteStore::reportFailure(int code, const char* what) {
    int primary = code & 0xff;
    log_.errorOnce("store-write-" + std::to_string(primary),
                   std::string("cannot ") + what + " to \"" + path_.string() + "\" (" +
                       sqlite3_errstr(primary) +
                       "); the values stay in memory for this run and are written again later");
}

}  // namespace tq
