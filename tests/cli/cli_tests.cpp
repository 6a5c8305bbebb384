#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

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
         "You must check at least one day for a weekly ocurrence."},
        {{"add-job", "--name", "D", "--source", "src", "--target", "d", "--daily", "0"}, "Not a vaild number."},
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
