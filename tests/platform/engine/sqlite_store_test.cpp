#include <gtest/gtest.h>
#include <sqlite3.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/sqlite_store.h"

namespace tq {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Store : ::testing::Test {
    fs::path dir;
    Log log;
    std::shared_ptr<CaptureSink> logged = std::make_shared<CaptureSink>();

    Store() {
        char tmpl[] = "/tmp/tq-store-XXXXXX";
        dir = mkdtemp(tmpl);
        log.addSink(logged);
    }
    ~Store() override {
        chmod(dir.c_str(), 0755);
        fs::remove_all(dir);
    }
    fs::path file() const { return dir / SqliteStore::kFileName; }
    std::vector<fs::path> movedFiles() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().find(".corrupt-") != std::string::npos &&
                e.path().extension() != ".db-wal")
                out.push_back(e.path());
        return out;
    }
};

TEST_F(Store, ValuesSurviveReopening) {
    {
        SqliteStore s(dir, log);
        s.setInt("Coins", 2500);
        s.setInt("Coins", 2600);
        s.setString("DailyBonus", "3/14/2023 3:50:00 PM");
        s.setInt("negative", INT32_MIN);
    }
    SqliteStore s(dir, log);
    EXPECT_TRUE(s.persistent());
    EXPECT_EQ(s.getInt("Coins", 0), 2600);
    EXPECT_EQ(s.getString("DailyBonus"), "3/14/2023 3:50:00 PM");
    EXPECT_EQ(s.getInt("negative", 0), INT32_MIN);
    EXPECT_FALSE(s.hasKey("level"));
    EXPECT_TRUE(logged->lines().empty());
}

// A write that returned is on disk even if the process dies right after it.
// The browser copies the file to IndexedDB when this count moves: a write
// that reached the file moves it, one that stayed in memory does not.
TEST_F(Store, CommitsCountTheWritesThatReachedTheFile) {
    SqliteStore s(dir, log);
    const std::uint64_t start = s.commits();
    s.setInt("Coins", 500);
    EXPECT_EQ(s.commits(), start + 1);
    s.setString("DailyBonus", "3/14/2023 3:50:00 PM");
    EXPECT_EQ(s.commits(), start + 2);
    s.close();
    s.setInt("Coins", 1000);  // kept in memory only now
    EXPECT_EQ(s.commits(), start + 2);
    EXPECT_EQ(s.getInt("Coins", 0), 1000);
}

TEST_F(Store, WriteSurvivesAKilledProcess) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Log childLog;
        auto* s = new SqliteStore(dir, childLog);  // never closed: the kill ends it
        s->setInt("Coins", 777);
        s->setString("DailyBonus", "12/1/2026 9:05:07 AM");
        raise(SIGKILL);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    SqliteStore s(dir, log);
    EXPECT_EQ(s.getInt("Coins", 0), 777);
    EXPECT_EQ(s.getString("DailyBonus"), "12/1/2026 9:05:07 AM");
}

TEST_F(Store, TypeMismatchReadsTheDefault) {
    {
        SqliteStore s(dir, log);
        s.setString("Coins", "lots");
        s.setInt("DailyBonus", 5);
    }
    SqliteStore s(dir, log);
    EXPECT_EQ(s.getInt("Coins", 42), 42);
    EXPECT_EQ(s.getString("DailyBonus", "none"), "none");
    EXPECT_TRUE(s.hasKey("Coins"));
    s.setInt("Coins", 10);  // overwriting with the right type mends it
    EXPECT_EQ(s.getInt("Coins", 42), 10);
}

TEST_F(Store, HandEditedValuesOutsideTheTypesAreIgnored) {
    { SqliteStore s(dir, log); }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO kv VALUES('Coins', 1099511627776), ('level', 2.5), "
                           "('BonusDay', 3)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    SqliteStore s(dir, log);
    EXPECT_EQ(s.getInt("Coins", 0), 0);
    EXPECT_EQ(s.getInt("level", 1), 1);
    EXPECT_EQ(s.getInt("BonusDay", 0), 3);
    EXPECT_EQ(logged->count("outside 32 bits"), 1u);
}

// --- damaged files ------------------------------------------------------------

struct Damage {
    const char* name;
    void (*make)(const fs::path& file);
};

void notADatabase(const fs::path& f) {
    std::ofstream(f) << std::string(3000, 'x') << "this is not a database\n";
}

void validStore(const fs::path& f) {
    Log quiet;
    SqliteStore s(f.parent_path(), quiet);
    for (int i = 0; i < 300; ++i)
        s.setString("key" + std::to_string(i), std::string(400, 'a' + i % 26));
}

void scribbledPages(const fs::path& f) {
    validStore(f);
    std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
    io.seekp(4096 * 3);
    std::string junk(4096 * 4, '\xAB');
    io.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

void truncatedFile(const fs::path& f) {
    validStore(f);
    fs::resize_file(f, fs::file_size(f) / 2 + 100);
}

void badHeader(const fs::path& f) {
    validStore(f);
    std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
    io.seekp(0);
    io.write("SQLite format 9\0", 16);
}

class DamagedStore : public Store, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedStore, IsMovedAsideAndAFreshStoreBegins) {
    GetParam().make(file());
    const std::string bad = readAll(file());
    ASSERT_FALSE(bad.empty());
    {
        SqliteStore s(dir, log);
        EXPECT_TRUE(s.persistent());
        EXPECT_FALSE(s.hasKey("key1"));
        ASSERT_FALSE(s.movedAside().empty());
        EXPECT_EQ(readAll(s.movedAside()), bad) << "the bad file is kept untouched";
        EXPECT_EQ(logged->lines().size(), 1u);
        EXPECT_EQ(logged->lines().front().level, LogLevel::Error);
        EXPECT_TRUE(logged->contains("is damaged"));
        EXPECT_TRUE(logged->contains(s.movedAside().string()));
        s.setInt("Coins", 5);
    }
    SqliteStore again(dir, log);
    EXPECT_EQ(again.getInt("Coins", 0), 5);
    EXPECT_TRUE(again.movedAside().empty());
}

INSTANTIATE_TEST_SUITE_P(Store, DamagedStore,
                         ::testing::Values(Damage{"NotADatabase", notADatabase},
                                           Damage{"ScribbledPages", scribbledPages},
                                           Damage{"Truncated", truncatedFile},
                                           Damage{"BadHeader", badHeader}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Store, SecondDamagedFileNeverOverwritesTheFirst) {
    notADatabase(file());
    { SqliteStore s(dir, log); }
    std::ofstream(file(), std::ios::trunc) << "another broken file, same second";
    { SqliteStore s(dir, log); }
    auto moved = movedFiles();
    ASSERT_EQ(moved.size(), 2u);
    std::set<std::string> contents{readAll(moved[0]), readAll(moved[1])};
    EXPECT_EQ(contents.size(), 2u);
}

// --- refused writes ------------------------------------------------------------

TEST_F(Store, ReadOnlyStoreKeepsWritesInMemoryAndLogsOnce) {
    {
        SqliteStore s(dir, log);
        s.setInt("Coins", 100);
    }
    {
        SqliteStore ro(dir, log, {.readOnly = true});
        EXPECT_EQ(ro.getInt("Coins", 0), 100);
        ro.setInt("Coins", 600);
        ro.setInt("level", 3);
        EXPECT_EQ(ro.getInt("Coins", 0), 600) << "the value stays readable for the run";
        EXPECT_EQ(ro.getInt("level", 1), 3);
        EXPECT_EQ(ro.pendingWrites(), 2u);
        EXPECT_EQ(logged->count("cannot save progress"), 1u);
    }
    SqliteStore s(dir, log);
    EXPECT_EQ(s.getInt("Coins", 0), 100);
}

// The data folder cannot be made (a file stands where it should be); once it
// can, the next write creates the store and catches up. Works as root too.
TEST_F(Store, UnusableFolderIsRetriedByLaterWrites) {
    fs::path blocker = dir / "data";
    std::ofstream(blocker) << "not a folder";
    fs::path sub = blocker / "timberline-quarry";
    SqliteStore s(sub, log);
    EXPECT_FALSE(s.persistent());
    s.setInt("Coins", 1);
    s.setInt("Coins", 2);
    EXPECT_EQ(s.getInt("Coins", 0), 2);
    EXPECT_EQ(logged->count("cannot create the progress folder"), 1u);
    fs::remove(blocker);
    s.setInt("level", 4);
    EXPECT_TRUE(s.persistent());
    EXPECT_EQ(s.pendingWrites(), 0u);
    s.close();
    SqliteStore again(sub, log);
    EXPECT_EQ(again.getInt("Coins", 0), 2);
    EXPECT_EQ(again.getInt("level", 1), 4);
}

TEST_F(Store, FullDiskKeepsValuesAndCatchesUpWhenThereIsRoom) {
    SqliteStore s(dir, log, {.maxPageCount = 8});
    std::vector<std::string> keys;
    for (int i = 0; i < 40; ++i) {
        keys.push_back("big" + std::to_string(i));
        s.setString(keys.back(), std::string(1500, 'z'));
    }
    ASSERT_GT(s.pendingWrites(), 0u) << "the cap should have been hit";
    EXPECT_EQ(logged->count("disk is full"), 1u);
    for (const auto& k : keys) EXPECT_EQ(s.getString(k).size(), 1500u);

    s.setMaxPageCount(100000);
    s.setInt("Coins", 9);
    EXPECT_EQ(s.pendingWrites(), 0u);
    s.close();
    SqliteStore again(dir, log);
    for (const auto& k : keys) EXPECT_EQ(again.getString(k).size(), 1500u) << k;
    EXPECT_EQ(again.getInt("Coins", 0), 9);
}

TEST_F(Store, FlushCheckpointsTheJournal) {
    SqliteStore s(dir, log);
    s.setInt("lockmp5", 1);
    fs::path wal = file();
    wal += "-wal";
    ASSERT_GT(fs::file_size(wal), 0u) << "a committed write sits in the journal first";
    s.flush();
    EXPECT_EQ(fs::file_size(wal), 0u) << "flush moves it into the file itself";
    s.close();
    EXPECT_FALSE(fs::exists(wal)) << "a clean close leaves no journal behind";
}

// --- odd files: what is loaded, kept, moved and said -----------------------------

// Runs SQL on a store file the way another program would.
void sql(const fs::path& f, const char* text) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(f.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(db, text, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_close(db);
}

// A store of ours holding Coins = 250, closed cleanly.
void ourStore(const fs::path& dir) {
    Log quiet;
    SqliteStore s(dir, quiet);
    s.setInt("Coins", 250);
}

// Who may write where. Root ignores file modes, so those cases run as
// "nobody" in a child process.
struct Access {
    bool fileReadOnly = false;
    bool folderReadOnly = false;
    bool lockedByOther = false;
};

struct Condition {
    const char* name;
    void (*make)(const fs::path& dir);
    Access access;
    int loadedCoins;       // what Coins reads at open; 0 when nothing was loaded
    bool movedAside;       // the file went aside (its bytes kept there)
    bool keptUnchanged;    // the file's bytes are exactly as before
    bool writesLast;       // a write is there on the next open
    const char* logLine;   // the one line logged; nullptr for none
    const char* folder = nullptr;  // the store's folder inside the test's; nullptr: that one
};

void zeroBytes(const fs::path& d) { std::ofstream(d / SqliteStore::kFileName); }
void randomBytes(const fs::path& d) {
    std::ofstream out(d / SqliteStore::kFileName, std::ios::binary);
    std::uint32_t x = 12345;
    for (int i = 0; i < 20000; ++i) {
        x = x * 1103515245u + 12345u;
        out.put(static_cast<char>(x >> 24));
    }
}
void realHeaderRandomPages(const fs::path& d) {
    ourStore(d);
    for (int i = 0; i < 200; ++i) {
        Log quiet;
        SqliteStore s(d, quiet);
        s.setString("pad" + std::to_string(i), std::string(300, 'p'));
    }
    const fs::path f = d / SqliteStore::kFileName;
    std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
    io.seekp(4096);
    std::uint32_t x = 99;
    for (std::uintmax_t i = 4096; i < fs::file_size(f); ++i) {
        x = x * 1103515245u + 12345u;
        io.put(static_cast<char>(x >> 24));
    }
}
void truncatedStore(const fs::path& d) {
    realHeaderRandomPages(d);
    fs::resize_file(d / SqliteStore::kFileName, 4096 + 1000);
}
void tableWithoutKey(const fs::path& d) {
    sql(d / SqliteStore::kFileName,
        "CREATE TABLE kv(key TEXT, value); INSERT INTO kv VALUES('Coins', 250)");
}
void tableOneColumn(const fs::path& d) {
    sql(d / SqliteStore::kFileName, "CREATE TABLE kv(key TEXT PRIMARY KEY); INSERT INTO kv "
                                    "VALUES('Coins')");
}
void viewInPlace(const fs::path& d) {
    sql(d / SqliteStore::kFileName,
        "CREATE TABLE other(a, b); INSERT INTO other VALUES('Coins', 250); "
        "CREATE VIEW kv AS SELECT a AS key, b AS value FROM other");
}
void strictTable(const fs::path& d) {
    sql(d / SqliteStore::kFileName,
        "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, value INTEGER) STRICT; "
        "INSERT INTO kv VALUES('Coins', 250)");
}
void otherTablesOnly(const fs::path& d) {
    sql(d / SqliteStore::kFileName, "CREATE TABLE notes(t); INSERT INTO notes VALUES('hi')");
}
void olderLayout(const fs::path& d) {
    sql(d / SqliteStore::kFileName,
        "PRAGMA journal_mode=WAL; CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT "
        "ROWID; INSERT INTO kv VALUES('Coins', 250)");
}
void folderInPlace(const fs::path& d) { fs::create_directory(d / SqliteStore::kFileName); }
// Coins = 300 only in the journal: a run killed after its write, and the
// journal's shared-memory file gone since (it is made afresh on the next open).
void journalOnly(const fs::path& d) {
    ourStore(d);
    const pid_t child = fork();
    if (child == 0) {
        Log quiet;
        auto* s = new SqliteStore(d, quiet);  // never closed: the kill ends it
        s->setInt("Coins", 300);
        raise(SIGKILL);
        _exit(3);
    }
    waitpid(child, nullptr, 0);
    fs::path shm = d / SqliteStore::kFileName;
    shm += "-shm";
    fs::remove(shm);
}

const Condition kConditions[] = {
    {"ZeroBytes", zeroBytes, {}, 0, false, false, true, nullptr},
    {"RandomBytes", randomBytes, {}, 0, true, false, true, "is damaged"},
    {"RealHeaderRandomPages", realHeaderRandomPages, {}, 0, true, false, true, "is damaged"},
    {"Truncated", truncatedStore, {}, 0, true, false, true, "is damaged"},
    {"TableWithoutKey", tableWithoutKey, {}, 250, true, false, true, "wrong shape"},
    {"TableOfOneColumn", tableOneColumn, {}, 0, true, false, true, "wrong shape"},
    {"ViewInPlaceOfTable", viewInPlace, {}, 250, true, false, true, "wrong shape"},
    {"StrictTable", strictTable, {}, 250, true, false, true, "wrong shape"},
    {"OtherTablesOnly", otherTablesOnly, {}, 0, false, false, true, nullptr},
    {"OlderLayout", olderLayout, {}, 250, false, false, true, nullptr},
    {"FolderInPlace", folderInPlace, {}, 0, false, true, false, "is a folder"},
    {"ReadOnlyFile", ourStore, {.fileReadOnly = true}, 250, false, true, false, "cannot be written"},
    {"ReadOnlyFolder", ourStore, {.folderReadOnly = true}, 250, false, true, false,
     "cannot be written"},
    {"HeldByAnotherProgram", ourStore, {.lockedByOther = true}, 0, false, true, false,
     "in use by another program"},
    {"ReadOnlyFolderWithTheLatestInItsJournal", journalOnly, {.folderReadOnly = true}, 300, false,
     true, false, "cannot be written"},
    {"ReadOnlyFolderNamedWithUriCharacters", ourStore, {.folderReadOnly = true}, 250, false, true,
     false, "cannot be written", "saves #1?x=%41"},
};

struct Outcome {
    int coins = -1;
    bool moved = false;
    bool writeLasted = false;
    int lines = 0;
    char firstLine[512] = {};
};

// Opens the store, writes, reopens: run by the user the condition is about.
Outcome observe(const fs::path& dir) {
    Outcome o;
    Log log;
    auto logged = std::make_shared<CaptureSink>();
    log.addSink(logged);
    {
        SqliteStore s(dir, log);
        o.coins = s.getInt("Coins", 0);
        o.moved = !s.movedAside().empty();
        s.setInt("level", 7);
    }
    o.lines = static_cast<int>(logged->lines().size());
    if (!logged->lines().empty())
        std::snprintf(o.firstLine, sizeof o.firstLine, "%s", logged->lines()[0].text.c_str());
    Log quiet;
    SqliteStore again(dir, quiet);
    o.writeLasted = again.getInt("level", 1) == 7;
    return o;
}

std::string snapshot(const fs::path& f) { return fs::is_regular_file(f) ? readAll(f) : "<none>"; }

class OddStoreFile : public Store, public ::testing::WithParamInterface<Condition> {};

TEST_P(OddStoreFile, IsLoadedKeptOrMovedAsItDeserves) {
    const Condition& c = GetParam();
    const fs::path home = c.folder ? dir / c.folder : dir;
    fs::create_directories(home);
    c.make(home);
    const fs::path f = home / SqliteStore::kFileName;
    const bool root = geteuid() == 0;
    const passwd* nobody = getpwnam("nobody");
    if (root && !nobody) GTEST_SKIP() << "no unprivileged user to drop to";
    const uid_t uid = root ? nobody->pw_uid : geteuid();
    const gid_t gid = root ? nobody->pw_gid : getegid();
    // The running user owns the folder and file unless told otherwise.
    chmod(dir.c_str(), 0755);
    chmod(home.c_str(), 0755);
    if (root) {
        chown(dir.c_str(), uid, gid);
        chown(home.c_str(), uid, gid);
        for (const auto& e : fs::directory_iterator(home)) chown(e.path().c_str(), uid, gid);
    }
    if (c.access.fileReadOnly) {
        chown(f.c_str(), 0, 0);
        chmod(f.c_str(), 0444);
    }
    if (c.access.folderReadOnly) {
        chown(home.c_str(), 0, 0);
        chmod(home.c_str(), 0555);
    }
    sqlite3* holder = nullptr;
    if (c.access.lockedByOther) {
        ASSERT_EQ(sqlite3_open(f.c_str(), &holder), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(holder,
                               "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                               "INSERT INTO kv VALUES('held', 1)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    const std::string before = snapshot(f);

    int pipeFd[2];
    ASSERT_EQ(pipe(pipeFd), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFd[0]);
        if (root && (setgid(gid) != 0 || setuid(uid) != 0)) _exit(4);
        const Outcome o = observe(home);
        const bool sent = write(pipeFd[1], &o, sizeof o) == static_cast<ssize_t>(sizeof o);
        _exit(sent ? 0 : 5);
    }
    close(pipeFd[1]);
    Outcome o;
    const bool got = read(pipeFd[0], &o, sizeof o) == static_cast<ssize_t>(sizeof o);
    close(pipeFd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (holder) {
        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
    }
    chmod(home.c_str(), 0755);
    ASSERT_TRUE(got && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

    EXPECT_EQ(o.coins, c.loadedCoins);
    EXPECT_EQ(o.moved, c.movedAside);
    EXPECT_EQ(o.writeLasted, c.writesLast);
    if (c.keptUnchanged) {
        EXPECT_TRUE(snapshot(f) == before) << "the file is left exactly as it was";
    }
    if (c.movedAside) {
        auto moved = movedFiles();
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_TRUE(readAll(moved[0]) == before) << "the moved file keeps its bytes";
    } else {
        EXPECT_TRUE(movedFiles().empty());
    }
    if (c.logLine) {
        EXPECT_EQ(o.lines, 1) << o.firstLine;
        EXPECT_NE(std::string(o.firstLine).find(c.logLine), std::string::npos) << o.firstLine;
    } else {
        EXPECT_EQ(o.lines, 0) << o.firstLine;
    }
}

INSTANTIATE_TEST_SUITE_P(Store, OddStoreFile, ::testing::ValuesIn(kConditions),
                         [](const auto& p) { return std::string(p.param.name); });

// A value the store will never take (here a trigger refuses one key) is
// dropped with one line and holds back no other key.
TEST_F(Store, ARefusedValueNeverBlocksOtherKeys) {
    ourStore(dir);
    sql(file(),
        "CREATE TRIGGER refuse BEFORE INSERT ON kv WHEN NEW.key = 'Bad' "
        "BEGIN SELECT RAISE(ABORT, 'refused by a trigger'); END");
    {
        SqliteStore s(dir, log);
        s.setInt("Bad", 1);
        EXPECT_EQ(s.getInt("Bad", 0), 1) << "kept in memory for the run";
        EXPECT_EQ(s.pendingWrites(), 0u);
        s.setInt("Bad", 2);
        s.setInt("Coins", 300);
        s.setInt("level", 4);
        EXPECT_EQ(s.pendingWrites(), 0u);
    }
    EXPECT_EQ(logged->count("\"Bad\" cannot be saved"), 1u);
    SqliteStore again(dir, log);
    EXPECT_EQ(again.getInt("Coins", 0), 300);
    EXPECT_EQ(again.getInt("level", 1), 4);
    EXPECT_FALSE(again.hasKey("Bad"));
}

// Pending writes after a full disk include one refused value: the others
// still get through once there is room.
TEST_F(Store, RetriedWritesSkipARefusedValue) {
    ourStore(dir);
    sql(file(),
        "CREATE TRIGGER refuse BEFORE INSERT ON kv WHEN NEW.key = 'Bad' "
        "BEGIN SELECT RAISE(ABORT, 'refused by a trigger'); END");
    SqliteStore s(dir, log, {.maxPageCount = 3});
    for (int i = 0; i < 20; ++i) s.setString("big" + std::to_string(i), std::string(2000, 'q'));
    ASSERT_GT(s.pendingWrites(), 0u);
    s.setInt("Bad", 1);
    s.setMaxPageCount(100000);
    s.setInt("Coins", 5);
    EXPECT_EQ(s.pendingWrites(), 0u);
    s.close();
    SqliteStore again(dir, log);
    EXPECT_EQ(again.getInt("Coins", 0), 5);
    EXPECT_EQ(again.getString("big19").size(), 2000u);
}

// Files of the older keyed layout are carried over to the rowid table, which
// keeps small writes fast beside long texts.
TEST_F(Store, OlderLayoutIsCarriedOverIntoARowidTable) {
    olderLayout(dir);
    { SqliteStore s(dir, log); }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT wr FROM pragma_table_list('kv')", -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_TRUE(logged->lines().empty());
}

TEST_F(Store, TooLongATextIsRefused) {
    SqliteStore s(dir, log);
    s.setString("DailyBonus", "3/14/2023 3:50:00 PM");
    s.setString("DailyBonus", std::string(SqliteStore::kMaxTextBytes + 1, 'x'));
    EXPECT_EQ(s.getString("DailyBonus"), "3/14/2023 3:50:00 PM");
    EXPECT_EQ(logged->count("over the 65536-byte limit"), 1u);
    s.setString("DailyBonus", std::string(SqliteStore::kMaxTextBytes, 'y'));
    EXPECT_EQ(s.getString("DailyBonus").size(), SqliteStore::kMaxTextBytes);
}

// --- while the game runs: locks, a full disk, the file going away ----------------

// Another program holds the write lock (as an editor or a backup tool would):
// writes return at once and stay pending, and a later frame writes them.
TEST_F(Store, AnotherProgramsLockIsNeverWaitedFor) {
    SqliteStore s(dir, log);
    s.setInt("Coins", 1);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 40; ++i) s.setInt("Coins", 100 + i);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Waiting for the lock (as a busy timeout does) takes 40 times its wait.
    EXPECT_LT(seconds, 2.0) << "the writes waited for the lock";
    EXPECT_EQ(s.getInt("Coins", 0), 139);
    EXPECT_EQ(s.pendingWrites(), 1u);
    EXPECT_FALSE(s.allWritten());
    EXPECT_EQ(logged->lines().size(), 1u);
    EXPECT_TRUE(logged->contains("database is locked"));
    s.retryPending();
    EXPECT_EQ(s.pendingWrites(), 1u) << "still held";
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    s.retryPending();
    EXPECT_TRUE(s.allWritten());
    s.close();
    SqliteStore again(dir, log);
    EXPECT_EQ(again.getInt("Coins", 0), 139);
    EXPECT_EQ(logged->lines().size(), 1u);
}

// The engine's frames retry, at most once a second (kRetrySeconds).
TEST_F(Store, ALaterFrameWritesWhatALockHeldBack) {
    SqliteStore s(dir, log);
    Engine engine;
    engine.setStore(&s);
    s.setInt("Coins", 1);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    s.setInt("Coins", 2);
    engine.step(1.0 / 60);  // tries, still held
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    engine.step(1.0 / 60);
    EXPECT_FALSE(s.allWritten()) << "tried again within the second";
    std::this_thread::sleep_for(std::chrono::duration<double>(SqliteStore::kRetrySeconds + 0.1));
    engine.step(1.0 / 60);
    EXPECT_TRUE(s.allWritten());
    s.close();
    SqliteStore again(dir, log);
    EXPECT_EQ(again.getInt("Coins", 0), 2);
}

// Held at open: the run starts on memory and joins the file when it is let
// go; what the run set wins over what the file held.
TEST_F(Store, AFileHeldAtOpenIsJoinedWhenLetGo) {
    ourStore(dir);
    sql(file(), "INSERT INTO kv VALUES('level', 2)");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                           "INSERT INTO kv VALUES('held', 1)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    SqliteStore s(dir, log);
    EXPECT_FALSE(s.persistent());
    s.setInt("level", 7);
    s.retryPending();
    EXPECT_FALSE(s.persistent());
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    s.retryPending();
    EXPECT_TRUE(s.persistent());
    EXPECT_EQ(s.getInt("Coins", 0), 250) << "the file's progress joins the run";
    EXPECT_EQ(s.getInt("level", 0), 7) << "the run's own value wins";
    EXPECT_TRUE(s.allWritten());
    EXPECT_EQ(logged->count("in use by another program"), 1u);
    EXPECT_EQ(logged->lines().size(), 1u);
    s.close();
    SqliteStore again(dir, log);
    EXPECT_EQ(again.getInt("Coins", 0), 250);
    EXPECT_EQ(again.getInt("level", 0), 7);
}

// What a child process saw, handed back through a pipe.
struct FullDiskOutcome {
    int coinsAtOpen = -1;
    bool persistent = false;
    std::size_t pendingWhileFull = 0;
    std::size_t pendingWithRoom = 99;
    int lines = 0;
    char firstLine[512] = {};
};

// A nearly full disk at start, as a file-size limit makes it: the journal's
// shared-memory file (32 KiB) cannot be sized, and no page can be added to
// the journal. The progress is read all the same (the journal's too), and
// writes are retried until there is room.
TEST_F(Store, ANearlyFullDiskAtStartLoadsTheProgressAndSavesLater) {
    journalOnly(dir);  // Coins = 300 in the journal, no -shm
    int pipeFd[2];
    ASSERT_EQ(pipe(pipeFd), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFd[0]);
        std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlim_t unlimited = limit.rlim_cur;
        limit.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &limit);
        FullDiskOutcome o;
        Log childLog;
        auto childLogged = std::make_shared<CaptureSink>();
        childLog.addSink(childLogged);
        {
            SqliteStore s(dir, childLog);
            o.coinsAtOpen = s.getInt("Coins", 0);
            o.persistent = s.persistent();
            s.setInt("level", 7);
            s.retryPending();
            o.pendingWhileFull = s.pendingWrites();
            o.lines = static_cast<int>(childLogged->lines().size());
            if (!childLogged->lines().empty())
                std::snprintf(o.firstLine, sizeof o.firstLine, "%s",
                              childLogged->lines()[0].text.c_str());
            limit.rlim_cur = unlimited;
            setrlimit(RLIMIT_FSIZE, &limit);
            s.retryPending();
            o.pendingWithRoom = s.pendingWrites();
        }
        const bool sent = write(pipeFd[1], &o, sizeof o) == static_cast<ssize_t>(sizeof o);
        _exit(sent ? 0 : 5);
    }
    close(pipeFd[1]);
    FullDiskOutcome o;
    const bool got = read(pipeFd[0], &o, sizeof o) == static_cast<ssize_t>(sizeof o);
    close(pipeFd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(got && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    EXPECT_EQ(o.coinsAtOpen, 300) << o.firstLine;
    EXPECT_TRUE(o.persistent);
    EXPECT_EQ(o.pendingWhileFull, 1u);
    EXPECT_EQ(o.pendingWithRoom, 0u);
    EXPECT_NE(std::string(o.firstLine).find("no room for its shared-memory file"),
              std::string::npos)
        << o.firstLine;
    EXPECT_EQ(o.lines, 2) << "the open, and the first refused write";
    SqliteStore again(dir, log);
    EXPECT_EQ(again.getInt("Coins", 0), 300);
    EXPECT_EQ(again.getInt("level", 0), 7);
}

struct GoneFile {
    const char* name;
    void (*act)(const fs::path& file);
    bool keepsOthersKeys;  // the file now at the path had keys of its own
};

void deleteIt(const fs::path& f) { fs::remove(f); }
void moveAnotherOver(const fs::path& f) {
    const fs::path other = f.parent_path() / "other.db";
    sql(other, "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, value); "
               "INSERT INTO kv VALUES('Other', 1)");
    fs::rename(other, f);
}
void moveItAway(const fs::path& f) { fs::rename(f, f.parent_path() / "backup.db"); }

class FileGoneWhileRunning : public Store, public ::testing::WithParamInterface<GoneFile> {};

TEST_P(FileGoneWhileRunning, IsNoticedAndWrittenAfresh) {
    SqliteStore s(dir, log);
    s.setInt("Coins", 5);
    s.setString("DailyBonus", "3/14/2023 3:50:00 PM");
    GetParam().act(file());
    s.retryPending();  // a later frame, no write of its own
    EXPECT_TRUE(fs::exists(file()));
    EXPECT_EQ(logged->count("was deleted or replaced while the game ran"), 1u);
    s.setInt("level", 7);
    s.setInt("level", 8);
    EXPECT_TRUE(s.allWritten());
    EXPECT_EQ(logged->lines().size(), 1u);
    s.close();
    SqliteStore again(dir, log);
    EXPECT_EQ(again.getInt("Coins", 0), 5);
    EXPECT_EQ(again.getString("DailyBonus"), "3/14/2023 3:50:00 PM");
    EXPECT_EQ(again.getInt("level", 0), 8);
    EXPECT_EQ(again.hasKey("Other"), GetParam().keepsOthersKeys);
}

INSTANTIATE_TEST_SUITE_P(Store, FileGoneWhileRunning,
                         ::testing::Values(GoneFile{"Deleted", deleteIt, false},
                                           GoneFile{"MovedAway", moveItAway, false},
                                           GoneFile{"AnotherFileMovedOverIt", moveAnotherOver,
                                                    true}),
                         [](const auto& p) { return std::string(p.param.name); });

// --- keys ------------------------------------------------------------------------

struct BadKey {
    const char* name;
    std::string key;
    const char* logLine;
};

class RefusedKey : public Store, public ::testing::WithParamInterface<BadKey> {};

TEST_P(RefusedKey, IsNotStoredAndSaidOnce) {
    const std::string& key = GetParam().key;
    {
        SqliteStore s(dir, log);
        s.setInt(key, 5);
        s.setString(key, "x");
        s.setInt(key, 6);
        EXPECT_FALSE(s.hasKey(key));
        EXPECT_FALSE(s.hasKey("Coins")) << "a NUL must not make it its prefix";
        EXPECT_TRUE(s.allWritten());
    }
    EXPECT_EQ(logged->lines().size(), 1u);
    EXPECT_TRUE(logged->contains(GetParam().logLine));
    SqliteStore again(dir, log);
    EXPECT_TRUE(again.values().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Store, RefusedKey,
    ::testing::Values(BadKey{"NulByte", std::string("Coins\0Extra", 11), "holds a NUL byte"},
                      BadKey{"LeadingNul", std::string("\0Coins", 6), "holds a NUL byte"},
                      BadKey{"OverTheLimit", "Coins" + std::string(SqliteStore::kMaxKeyBytes, 'k'),
                             "over the 256-byte limit"},
                      BadKey{"TenMegabytes", std::string(10 << 20, 'k'), "over the 256-byte limit"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Store, AKeyAtTheLimitIsKept) {
    const std::string key(SqliteStore::kMaxKeyBytes, 'k');
    { SqliteStore(dir, log).setInt(key, 3); }
    SqliteStore again(dir, log);
    EXPECT_EQ(again.getInt(key, 0), 3);
    EXPECT_TRUE(logged->lines().empty());
}

// --- reminders -------------------------------------------------------------------

TEST_F(Store, RemindersSurviveReopeningAndAFullDisk) {
    const std::vector<StoredReminder> list{
        {1, 1'700'000'000, "channel_id", "Timberline Quarry", "Come back\tand hunt"},
        {INT32_MAX, StoredReminder::kLatest, "", "", ""}};
    {
        SqliteStore s(dir, log, {.maxPageCount = 3});
        for (int i = 0; i < 8; ++i) s.setString("big" + std::to_string(i), std::string(2000, 'q'));
        s.setReminders(list);
        EXPECT_FALSE(s.allWritten());
        EXPECT_EQ(s.reminders(), list);
        s.setMaxPageCount(100000);
        s.retryPending();
        EXPECT_TRUE(s.allWritten());
    }
    SqliteStore again(dir, log);
    EXPECT_EQ(again.reminders(), list);
}

TEST_F(Store, RemindersOutOfRangeInTheFileAreSkipped) {
    { SqliteStore s(dir, log); }
    sql(file(), "INSERT INTO reminders VALUES(5, 1700000000, 'c', 't', 'x'), "
                "(2147483648, 1700000000, 'c', 't', 'x'), (0, 1700000000, 'c', 't', 'x'), "
                "(6, 9000000000000000000, 'c', 't', 'x'), (7, -1, 'c', 't', 'x')");
    SqliteStore s(dir, log);
    ASSERT_EQ(s.reminders().size(), 1u);
    EXPECT_EQ(s.reminders()[0].id, 5);
    EXPECT_EQ(logged->count("4 reminder(s) with an id or time out of range"), 1u);
}

// --- where it lives ------------------------------------------------------------

struct EnvGuard {
    std::string name;
    std::optional<std::string> old;
    explicit EnvGuard(const char* n) : name(n) {
        if (const char* v = std::getenv(n)) old = v;
    }
    ~EnvGuard() {
        if (old)
            setenv(name.c_str(), old->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

TEST(StoreLocation, FollowsXdgDataHomeElseHome) {
    EnvGuard xdg("XDG_DATA_HOME"), home("HOME");
    setenv("HOME", "/home/hunter", 1);
    setenv("XDG_DATA_HOME", "/data/xdg", 1);
    EXPECT_EQ(SqliteStore::defaultDirectory(), fs::path("/data/xdg/timberline-quarry"));
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(SqliteStore::defaultDirectory(),
              fs::path("/home/hunter/.local/share/timberline-quarry"));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(SqliteStore::defaultDirectory(),
              fs::path("/home/hunter/.local/share/timberline-quarry"));
}

}  // namespace
}  // namespace tq
