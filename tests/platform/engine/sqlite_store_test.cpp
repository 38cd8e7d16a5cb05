#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>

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
