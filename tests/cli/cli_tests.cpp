#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "cli/terminal_text.h"
#include "platform/user_lock.h"
#include "store/catalogue_path.h"
#include "tests/common/test_support.h"

extern char** environ;

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

struct Result {
    int code = -1;
    std::string out, err;
};

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_DATA_HOME", freshFolder("xdg-data").c_str(), 1);
        work = freshFolder("cli");
        ::mkdir((work + "/src").c_str(), 0755);
        writeFile(work + "/src/a.txt", "alpha");
    }

    pid_t start(const std::vector<std::string>& args) {
        std::vector<std::string> all{STRANDKEEP_CLI};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (work + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (work + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, work.c_str());
        pid_t pid = -1;
        posix_spawn(&pid, STRANDKEEP_CLI, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    Result finish(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(work + "/out"), readFile(work + "/err")};
    }
    Result cli(const std::vector<std::string>& args) { return finish(start(args)); }

    std::string work;
};

}  // namespace

TEST_F(CliTest, AddRunAndReadBackAJob) {
    Result added = cli({"add-job", "--name", "Docs", "--source", "src", "--target", "dst", "--remove-targets",
                        "--exclude", "src/skip"});
    ASSERT_EQ(added.code, 0) << added.err;
    EXPECT_EQ(added.out, "1\n");
    writeFile(work + "/src/skip", "excluded");
    Result jobs = cli({"jobs"});
    EXPECT_EQ(jobs.out, "1\tDocs\tIDLE\tDisabled\n");

    Result run = cli({"run", "Docs"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(readFile(work + "/dst/a.txt"), "alpha");
    EXPECT_FALSE(exists(work + "/dst/skip"));
    EXPECT_EQ(run.err, "") << "no progress line when standard error is not a terminal";

    Result logs = cli({"logs", "1"});
    ASSERT_EQ(logs.code, 0);
    const std::string id = logs.out.substr(0, logs.out.find('\t'));
    EXPECT_NE(logs.out.find("\t0\n"), std::string::npos);
    Result shown = cli({"show-log", id});
    EXPECT_EQ(shown.code, 0);
    EXPECT_EQ(shown.out, readFile(store::runLogFolder() + id + ".log"));
    EXPECT_NE(shown.out.find("Copied:\t" + work + "/src/a.txt\n"), std::string::npos);

    EXPECT_EQ(cli({"delete-job", "Docs"}).code, 0);
    EXPECT_EQ(cli({"jobs"}).out, "");
    EXPECT_TRUE(exists(store::runLogFolder() + id + ".log"));
}

TEST_F(CliTest, SchedulesAreEncodedAndRefusedWithTheEditorsMessages) {
    setTimeZone("Europe/Berlin");  // a summer start given in winter keeps its hour
    EXPECT_EQ(cli({"add-job", "--name", "W", "--source", "src", "--target", "d", "--weekly", "2", "--on", "mon,fri",
                   "--start", "2030-07-01 09:30"})
                  .code,
              0);
    EXPECT_EQ(cli({"add-job", "--name", "Y", "--source", "src", "--target", "d", "--yearly-nth", "first", "--kind",
                   "monday", "--month", "september"})
                  .code,
              0);
    const std::string jobs = cli({"jobs"}).out;
    EXPECT_NE(jobs.find("1\tW\tIDLE\tMon 07/01/2030 09:30 AM\n"), std::string::npos) << jobs;
    EXPECT_NE(jobs.find("2\tY\tIDLE\t"), std::string::npos);

    struct Refusal {
        std::vector<std::string> args;
        const char* message;
    };
    const Refusal refusals[] = {
        {{"add-job", "--name", "W", "--source", "src", "--target", "d", "--weekly", "1"},
         "You must check at least one day for a weekly occurrence."},
        {{"add-job", "--name", "D", "--source", "src", "--target", "d", "--daily", "0"}, "The number of days of the daily schedule is not a valid number."},
        {{"add-job", "--name", " ", "--source", "src", "--target", "d"}, "JOB name must not be blank."},
        {{"add-job", "--name", "M", "--source", "src", "--target", "d", "--monthly-day", "40"},
         "Please enter a day at least 1 or at most 31."},
        {{"add-job", "--name", "N", "--target", "d"}, "--target belongs to a location: give --source first"},
        {{"add-job", "--name", "N", "--source", "src", "--bogus"}, "unknown option for add-job: --bogus"},
        {{"add-job", "--name", "S", "--source", "src", "--target", "d", "--structure", "a/../../outside"},
         "--structure may not contain \"..\""},
        {{"run", "nobody"}, "no job with the id or name \"nobody\""},
        {{"show-log", "../../etc/passwd"}, "a log id is a number"},
        {{"frobnicate"}, "unknown command frobnicate"},
    };
    for (const Refusal& r : refusals) {
        Result result = cli(r.args);
        EXPECT_EQ(result.code, 64) << r.message;
        EXPECT_NE(result.err.find(r.message), std::string::npos) << result.err;
    }
    EXPECT_EQ(cli({"jobs"}).out, jobs) << "nothing was stored by a refused command";
    setTimeZone("UTC");
}

TEST_F(CliTest, ExitStatusIsTheWorstLevelOfTheRuns) {
    cli({"add-job", "--name", "clean", "--source", "src", "--target", "a"});
    ::symlink("/nonexistent/target", (work + "/src2").c_str());
    ::mkdir((work + "/warn").c_str(), 0755);
    ::symlink("/nonexistent/file", (work + "/warn/dangling").c_str());
    cli({"add-job", "--name", "warning", "--source", "warn", "--target", "b"});
    cli({"add-job", "--name", "error", "--source", "missing", "--target", "c"});
    EXPECT_EQ(cli({"run", "clean"}).code, 0);
    EXPECT_EQ(cli({"run", "warning", "clean"}).code, 1);
    EXPECT_EQ(cli({"run", "clean", "warning", "error"}).code, 2);
}

TEST_F(CliTest, CommandsThatWriteRefuseWhileAnotherOwnerHoldsTheCatalogue) {
    cli({"add-job", "--name", "J", "--source", "src", "--target", "dst"});
    platform::UserLock held;
    bool busy = false;
    ASSERT_TRUE(held.tryAcquire(store::strandkeepDataFolder() + "Strandkeep.lock", busy));
    for (auto args : std::vector<std::vector<std::string>>{
             {"run", "J"}, {"delete-job", "J"}, {"daemon"}, {"add-job", "--name", "K", "--source", "src", "--target", "d"}}) {
        Result result = cli(args);
        EXPECT_EQ(result.code, 75) << args[0];
        EXPECT_NE(result.err.find("in use"), std::string::npos);
    }
    EXPECT_EQ(cli({"jobs"}).code, 0) << "reading needs no lock";
    EXPECT_FALSE(exists(work + "/dst/a.txt"));
}

TEST_F(CliTest, DaemonStartsADueJobAndStopsCleanlyOnSigterm) {
    ASSERT_EQ(cli({"add-job", "--name", "due", "--source", "src", "--target", "dst", "--start", "2020-01-01 08:00",
                   "--daily", "1"})
                  .code,
              0);
    const pid_t daemon = start({"--quiet", "daemon"});
    bool logged = false;
    for (int i = 0; i < 1000 && !logged; ++i) {
        std::this_thread::sleep_for(10ms);
        logged = exists(work + "/dst/a.txt");
    }
    ASSERT_TRUE(logged);
    // The first run's log appears once the run ends.
    std::string logs;
    for (int i = 0; i < 1000 && logs.empty(); ++i) {
        std::this_thread::sleep_for(10ms);
        logs = cli({"logs", "due"}).out;
    }
    EXPECT_FALSE(logs.empty());
    ::kill(daemon, SIGTERM);
    Result stopped = finish(daemon);
    EXPECT_EQ(stopped.code, 0) << stopped.err;
    EXPECT_EQ(cli({"run", "due"}).code, 0) << "the lock was released";
}

namespace {

std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        ::closedir(d);
    }
    return names;
}

void writeLargeFile(const std::string& path, std::size_t megabytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    const std::string block(1 << 20, 'x');
    for (std::size_t i = 0; i < megabytes; ++i) std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
}

bool waitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 20000 && !condition(); ++i) std::this_thread::sleep_for(1ms);
    return condition();
}

}  // namespace

// A signal mid-copy: the copy ends at its next step, its temporary file goes, the run writes
// its log (saying it was stopped) and its row, and the exit code tells the shell which signal.
TEST_F(CliTest, ASignalStopsARunMidCopyCleanly) {
    ::mkdir((work + "/big").c_str(), 0755);
    writeLargeFile(work + "/big/large.bin", 512);
    ASSERT_EQ(cli({"add-job", "--name", "large", "--source", "big", "--target", "dst"}).code, 0);
    ::mkdir((work + "/dst").c_str(), 0755);
    const std::pair<int, int> signals[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    std::size_t runs = 0;
    for (auto [signal, code] : signals) {
        const pid_t run = start({"run", "large"});
        ASSERT_TRUE(waitUntil([&] { return !entries(work + "/dst").empty(); })) << "the copy began";
        ::kill(run, signal);
        const Result stopped = finish(run);
        EXPECT_EQ(stopped.code, code) << signal << stopped.err;
        EXPECT_EQ(entries(work + "/dst"), std::vector<std::string>{}) << "no temporary file, no half copy";
        const std::string logs = cli({"logs", "large"}).out;
        ASSERT_EQ(std::count(logs.begin(), logs.end(), '\n'), static_cast<long>(++runs)) << "a LOG row per run";
        EXPECT_NE(logs.find("\t1\n"), std::string::npos) << "warning level: stopped, not clean";
        const std::string text = cli({"show-log", logs.substr(0, logs.find('\t'))}).out;
        EXPECT_NE(text.find("\n[Anomaly]\nWARNING: The run was stopped before it finished.\n"), std::string::npos) << text;
    }
}

// A stop request cuts a before script's wait short, for run and daemon alike; the script is
// not judged failed for it.
TEST_F(CliTest, ASignalCutsABeforeScriptsWaitShort) {
    writeFile(work + "/hang.sh", "#!/bin/sh\ntouch began\nexec sleep 20\n");
    ::chmod((work + "/hang.sh").c_str(), 0755);
    ASSERT_EQ(cli({"add-job", "--name", "hangs", "--source", "src", "--target", "dst", "--before", "hang.sh", "--wait",
                   "3600", "--start", "2020-01-01 08:00", "--daily", "1"})
                  .code,
              0);
    struct Case {
        std::vector<std::string> args;
        int signal;
        int code;
    };
    const Case cases[] = {{{"run", "hangs"}, SIGINT, 130}, {{"--quiet", "daemon"}, SIGTERM, 0}};
    for (const Case& c : cases) {
        ::unlink((work + "/began").c_str());
        const pid_t pid = start(c.args);
        ASSERT_TRUE(waitUntil([&] { return exists(work + "/began"); })) << c.args[0];
        ::kill(pid, c.signal);
        const Result stopped = finish(pid);
        EXPECT_EQ(stopped.code, c.code) << c.args[0] << stopped.err;
        const std::string logs = cli({"logs", "hangs"}).out;
        const std::string text = cli({"show-log", logs.substr(0, logs.find('\t'))}).out;
        EXPECT_NE(text.find("WARNING: The run was stopped before it finished.\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("Before script"), std::string::npos) << "a wait cut short is no script failure";
    }
}

TEST_F(CliTest, AnUnusableCatalogueIsAnErrorNeverAnEmptyList) {
    ASSERT_EQ(cli({"add-job", "--name", "J", "--source", "src", "--target", "dst"}).code, 0);
    const std::string catalogue = store::cataloguePath();
    const std::string whole = readFile(catalogue);

    // The LOG row cannot be stored: the run is not reported clean.
    {
        sqlite3* db = nullptr;
        sqlite3_open(catalogue.c_str(), &db);
        sqlite3_exec(db, "CREATE TRIGGER refuse BEFORE INSERT ON LOG BEGIN SELECT RAISE(ABORT, 'no room'); END", nullptr,
                     nullptr, nullptr);
        sqlite3_close(db);
    }
    const Result unrecorded = cli({"run", "J"});
    EXPECT_EQ(unrecorded.code, 74);
    EXPECT_NE(unrecorded.err.find("could not be recorded in the catalogue " + catalogue + ": no room"), std::string::npos)
        << unrecorded.err;

    writeFile(catalogue, "not a catalogue at all" + std::string(4096, '\x7f'));
    for (auto args : std::vector<std::vector<std::string>>{{"jobs"}, {"run", "J"}, {"--quiet", "daemon"}, {"logs", "J"}}) {
        const Result result = cli(args);
        EXPECT_EQ(result.code, 74) << args.back();
        EXPECT_NE(result.err.find("the catalogue " + catalogue + " cannot be used: file is not a database"), std::string::npos)
            << result.err;
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(readFile(catalogue), "not a catalogue at all" + std::string(4096, '\x7f')) << "never written";
}

TEST_F(CliTest, NamesThatWouldMisleadAreRefused) {
    ASSERT_EQ(cli({"add-job", "--name", "twin", "--source", "src", "--target", "a"}).code, 0);
    ASSERT_EQ(cli({"add-job", "--name", "twin", "--source", "src", "--target", "b"}).code, 0);
    const Result ambiguous = cli({"run", "twin"});
    EXPECT_EQ(ambiguous.code, 64);
    EXPECT_NE(ambiguous.err.find("2 jobs are named \"twin\"; give the job's id instead"), std::string::npos) << ambiguous.err;
    EXPECT_FALSE(exists(work + "/a/a.txt"));
    EXPECT_EQ(cli({"run", "2"}).code, 0);
    EXPECT_TRUE(exists(work + "/b/a.txt"));

    for (const char* name : {"two\nlines", "tab\there", "esc\x1b[2Jape"}) {
        const Result refused = cli({"add-job", "--name", name, "--source", "src", "--target", "c"});
        EXPECT_EQ(refused.code, 64);
        EXPECT_NE(refused.err.find("a job name must not contain control characters"), std::string::npos);
    }
}

TEST(TerminalText, ControlCharactersAreShownEscaped) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain/name.txt", "plain/name.txt"},
        {"evil\x1b]0;title\x07.txt", "evil\\x1b]0;title\\x07.txt"},
        {"line\nbreak\rand\ttab\x7f", "line\\x0abreak\\x0dand\\x09tab\\x7f"},
        {"back\\slash", "back\\\\slash"},
        {"c1 \xc2\x9b" "2J and \xc3\xa9t\xc3\xa9", "c1 \\xc2\\x9b2J and \xc3\xa9t\xc3\xa9"},
    };
    for (const auto& [raw, shown] : cases) EXPECT_EQ(cli::escapeControls(raw), shown);
}
