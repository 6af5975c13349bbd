// Many opens in one process, opens that overlap, and the working copies left behind (none) when
// the program ends however its last open went.

#include "app/AppState.h"
#include "shell/MainWindow.h"
#include "support/TestDatabase.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace ketterly;
using ketterly::test::TempDir;
namespace fs = std::filesystem;

namespace {

constexpr int loadLimitMs = 120000; // a hang guard for sanitizer builds, not a speed target

#if defined(__SANITIZE_ADDRESS__)
constexpr bool underAddressSanitizer = true;
#else
constexpr bool underAddressSanitizer = false;
#endif

// A schema the layout needs a while for: `tables` tables, each referring to two earlier ones.
void writeLargeDatabase(const std::string& path, int tables) {
    std::string sql = "BEGIN;";
    for (int i = 0; i < tables; ++i) {
        const std::string n = std::to_string(i);
        sql += "CREATE TABLE t" + n + "(id INTEGER PRIMARY KEY, name TEXT";
        if (i > 0)
            sql += ", a_id INT REFERENCES t" + std::to_string(i / 2) + "(id)";
        if (i > 2)
            sql += ", b_id INT REFERENCES t" + std::to_string(i - 3) + "(id)";
        sql += ");";
    }
    sql += "COMMIT;";
    test::runSql(path, sql);
}

void writeSmallDatabase(const std::string& path, const std::string& table) {
    test::runSql(path, "CREATE TABLE " + table + "(id INTEGER PRIMARY KEY, parent_id INT REFERENCES " +
                           table +
                           "(id), label TEXT);"
                           "CREATE INDEX " +
                           table + "_label ON " + table + "(label);");
}

long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:"))
            return std::stol(line.substr(6));
    return -1;
}

std::vector<std::string> entriesUnder(const std::string& folder) {
    std::vector<std::string> entries;
    std::error_code ignored;
    for (fs::recursive_directory_iterator it(folder, ignored), end; it != end; it.increment(ignored))
        entries.push_back(it->path().string());
    return entries;
}

// Waits until a working copy named `name` exists under `folder`: the load that makes it is then
// under way, copying or reading it.
bool copyAppears(const std::string& folder, const std::string& name) {
    return QTest::qWaitFor(
        [&] {
            for (const std::string& entry : entriesUnder(folder))
                if (fs::path(entry).filename() == name)
                    return true;
            return false;
        },
        loadLimitMs);
}

// Points TMPDIR at a fresh folder while it lives, so every working directory made meanwhile can be
// found there afterwards.
class ScopedTemporaryDirectory {
  public:
    explicit ScopedTemporaryDirectory(const std::string& path) : path_(path) {
        fs::create_directory(path_);
        if (const char* old = std::getenv("TMPDIR"))
            old_ = old;
        setenv("TMPDIR", path_.c_str(), 1);
    }
    ~ScopedTemporaryDirectory() {
        if (old_)
            setenv("TMPDIR", old_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::optional<std::string> old_;
};

} // namespace

TEST(OpenLoad, FiftyOpensInOneProcessDoNotGrowMemory) {
    TempDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < 50; ++i) {
        files.push_back(dir.file("db" + std::to_string(i) + ".db"));
        writeLargeDatabase(files.back(), 20 + i % 5);
    }
    AppState state;
    std::vector<long> resident;
    for (const std::string& file : files) {
        QSignalSpy finished(&state, &AppState::openFinished);
        state.openDatabase(QString::fromStdString(file));
        ASSERT_TRUE(finished.wait(loadLimitMs)) << file;
        ASSERT_TRUE(finished.first().first().toBool()) << state.errorMessage().value_or("");
        ASSERT_EQ(state.schema()->fileName, fs::path(file).filename().string());
        resident.push_back(residentKilobytes());
    }
    // Only the shown document's working copy stays, once the worker has removed the one before.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return entriesUnder(state.temporaryDirectory().toStdString()).size() == 2u;
    })) << "one working directory holding one copy";

    const long first = resident[4], last = resident.back(); // after the libraries' first use
    std::printf("resident memory after open 5: %ld kB, after open 50: %ld kB\n", first, last);
    RecordProperty("resident_kB_after_open_5", static_cast<int>(first));
    RecordProperty("resident_kB_after_open_50", static_cast<int>(last));
    // The address sanitizer holds freed memory back on purpose; its leak check speaks there.
    if (!underAddressSanitizer) {
        EXPECT_LT(last - first, 8 * 1024) << "45 opens of the same-sized schema grew memory";
    }
}

// A slow first open, then a quick second one chosen while the first still loads: only the second
// is ever shown, whether it succeeds or fails.
TEST(OverlappingOpens, TheOneChosenLastWinsAndTheOtherNeverShows) {
    TempDir dir;
    const std::string slow = dir.file("slow.db");
    writeLargeDatabase(slow, 1500);
    const std::string good = dir.file("quick.db");
    writeSmallDatabase(good, "quick");
    const std::string bad = dir.file("bad.db");
    test::writeFile(bad, "this is not a database");

    for (const bool lastFails : {false, true}) {
        SCOPED_TRACE(lastFails ? "the last open fails" : "the last open succeeds");
        AppState state;
        QSignalSpy finished(&state, &AppState::openFinished);
        QSignalSpy schemaChanges(&state, &AppState::schemaChanged);
        QSignalSpy errorChanges(&state, &AppState::errorMessageChanged);
        QSignalSpy loadingChanges(&state, &AppState::isLoadingChanged);

        state.openDatabase(QString::fromStdString(slow));
        ASSERT_TRUE(copyAppears(state.temporaryDirectory().toStdString(), "slow.db"));
        ASSERT_TRUE(state.isLoading());
        state.openDatabase(QString::fromStdString(lastFails ? bad : good));
        ASSERT_TRUE(finished.wait(loadLimitMs));
        // Both loads ran on one worker in order and their outcomes came back as events posted in
        // that order, so the first one's has been delivered (and dropped) by now; whatever is still
        // posted is handled before counting.
        QCoreApplication::sendPostedEvents();

        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.first().first().toBool(), !lastFails);
        EXPECT_FALSE(state.isLoading());
        EXPECT_EQ(loadingChanges.count(), 2); // on at the first open, off once at the end
        if (lastFails) {
            EXPECT_FALSE(state.schema());
            EXPECT_EQ(schemaChanges.count(), 0);
            ASSERT_TRUE(state.errorMessage());
            EXPECT_NE(state.errorMessage()->find("bad.db"), std::string::npos) << *state.errorMessage();
            EXPECT_FALSE(state.databaseURL());
        } else {
            ASSERT_TRUE(state.schema());
            EXPECT_EQ(state.schema()->fileName, "quick.db");
            EXPECT_EQ(state.schema()->tables.size(), 1u);
            EXPECT_EQ(schemaChanges.count(), 1);
            EXPECT_FALSE(state.errorMessage());
            EXPECT_EQ(errorChanges.count(), 0);
            EXPECT_EQ(state.selectedTable()->name, "quick");
        }
        // The slow open's working copy went with its dropped result.
        for (const std::string& entry : entriesUnder(state.temporaryDirectory().toStdString()))
            EXPECT_EQ(entry.find("slow.db"), std::string::npos) << entry;
    }
}

// The real program, its temporary directory pointed at a fresh folder.
class WorkingCopyLeftovers : public ::testing::Test {
  protected:
    int run(const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", QString::fromStdString(tmp));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
        process.setProcessEnvironment(environment);
        process.start(KETTERLY_BINARY, arguments);
        EXPECT_TRUE(process.waitForFinished(loadLimitMs));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return process.exitCode();
    }
    TempDir dir;
    std::string tmp = dir.file("tmp");
    // Without a runtime directory Qt makes one in the temporary directory, which is not ours.
    std::string runtime = dir.file("runtime");
    void SetUp() override {
        fs::create_directory(tmp);
        fs::create_directory(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
    }
};

TEST_F(WorkingCopyLeftovers, NoneAfterTheCommandLineSucceedsOrFails) {
    const std::string good = dir.file("good.db");
    writeSmallDatabase(good, "things");
    const std::string bad = dir.file("bad.db");
    test::writeFile(bad, std::string(4096, 'x'));

    EXPECT_EQ(run({"--json", QString::fromStdString(good)}), 0);
    EXPECT_EQ(entriesUnder(tmp), std::vector<std::string>{});
    EXPECT_EQ(run({"--json", QString::fromStdString(bad)}), 1);
    EXPECT_EQ(entriesUnder(tmp), std::vector<std::string>{});
    EXPECT_EQ(run({"--export", QString::fromStdString(dir.file("out.svg")), QString::fromStdString(good)}),
              0);
    EXPECT_EQ(entriesUnder(tmp), std::vector<std::string>{});
}

TEST_F(WorkingCopyLeftovers, NoneAfterTheWindowIsClosedWhileLoading) {
    const std::string slow = dir.file("slow.db");
    writeLargeDatabase(slow, 1500);
    {
        ScopedTemporaryDirectory scoped(tmp);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 0);
        auto state = std::make_unique<AppState>();
        auto window = std::make_unique<MainWindow>(*state);
        window->show();
        state->openDatabase(QString::fromStdString(slow));
        // The working directory lies in TMPDIR.
        ASSERT_TRUE(copyAppears(tmp, "slow.db"));
        ASSERT_TRUE(state->isLoading());
        window.reset();
        state.reset();
    }
    EXPECT_EQ(entriesUnder(tmp), std::vector<std::string>{});
}

TEST_F(WorkingCopyLeftovers, NoneAfterTheProgramIsAskedToQuitWhileLoading) {
    // A session that ends sends the program SIGTERM; it quits as if its window were closed.
    const std::string slow = dir.file("slow.db");
    writeLargeDatabase(slow, 1500);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", QString::fromStdString(tmp));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.start(KETTERLY_BINARY, {QString::fromStdString(slow)});
    ASSERT_TRUE(process.waitForStarted());
    // Wait until the working copy exists, so the load is certainly running.
    ASSERT_TRUE(copyAppears(tmp, "slow.db"));
    process.terminate(); // SIGTERM
    ASSERT_TRUE(process.waitForFinished(loadLimitMs));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(entriesUnder(tmp), std::vector<std::string>{});
}
