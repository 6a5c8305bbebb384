/*
 * Drives the command-line program as a separate process, one spawn per command, and checks its
 * exit codes, standard output and standard error against the catalogue and folders it leaves
 * behind. Each test gets its own data folder through XDG_DATA_HOME and its own working folder
 * holding src/a.txt. Every command runs with that working folder as its current folder, so
 * relative sources and targets such as src and dst resolve inside it. start and finish split one
 * call so a test can signal or poll a running process, and cli joins the two. Further helpers
 * snapshot folder trees, plant catalogue rows with SQLite directly, and run commands as another
 * user when the tests run as root.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <signal.h>
#include <pty.h>
#include <spawn.h>
#include <sys/resource.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <thread>

#include "cli/terminal_text.h"
#include "platform/user_lock.h"
#include "store/catalogue_path.h"
#include "tests/common/test_support.h"

// Handed to every spawn, so each child sees the XDG_DATA_HOME that SetUp and some tests change
// with setenv in this process.
extern char** environ;

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

// One finished command: its exit status, or -1 when it did not exit normally (for instance when a
// signal it did not handle killed it), and everything it wrote to standard output and standard
// error.
struct Result {
    int code = -1;
    std::string out, err;
};

// Fixture for tests that need a private data folder and a working folder with one source file.
// Many tests call cli several times in a row, and each call reuses the same out and err files.
class CliTest : public ::testing::Test {
protected:
    // Pointing XDG_DATA_HOME at a new folder gives every test an empty catalogue. The folder is
    // set to 0755 because the program refuses a data folder that group or others can write, as
    // ownedFolder in preparePrivateDataFolder checks.
    void SetUp() override {
        // The user's data folder as a user has it: theirs, writable by nobody else.
        const std::string data = freshFolder("xdg-data");
        ::chmod(data.c_str(), 0755);
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        // The working folder that every spawned command runs in; src/a.txt with the text "alpha"
        // is the source that most tests back up.
        work = freshFolder("cli");
        ::mkdir((work + "/src").c_str(), 0755);
        writeFile(work + "/src/a.txt", "alpha");
    }

    // Spawns the program and returns at once with its pid, or -1 when the spawn fails. Output goes
    // to work/out and work/err, and each start truncates both files. A test must therefore read
    // what a background process wrote before it starts another command.
    pid_t start(const std::vector<std::string>& args) {
        std::vector<std::string> all{STRANDKEEP_CLI};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // The char pointers point into the strings held in all, which live until the spawn has
        // copied the argument list.
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (work + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (work + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The child's current folder is the working folder, so the relative paths given in the
        // arguments land below it.
        posix_spawn_file_actions_addchdir_np(&actions, work.c_str());
        pid_t pid = -1;
        posix_spawn(&pid, STRANDKEEP_CLI, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    // Waits for the exit before reading the files, so the output it returns is complete.
    Result finish(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A program that catches a signal and then exits with 128 plus the signal number shows
        // that code here. A process that the signal killed outright reads as -1.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(work + "/out"), readFile(work + "/err")};
    }
    // Runs one command to its end and returns its result.
    Result cli(const std::vector<std::string>& args) { return finish(start(args)); }

    std::string work;
};

}  // namespace

TEST_F(CliTest, AddRunAndReadBackAJob) {
    // This is the first job in an empty catalogue, so add-job prints id 1.
    Result added = cli({"add-job", "--name", "Docs", "--source", "src", "--target", "dst", "--remove-targets",
                        "--exclude", "src/skip"});
    ASSERT_EQ(added.code, 0) << added.err;
    EXPECT_EQ(added.out, "1\n");
    // The excluded file is written only after the job is stored, so the exclusion names a path
    // that did not exist when the job was added.
    writeFile(work + "/src/skip", "excluded");
    Result jobs = cli({"jobs"});
    // No --start is given, so the fourth column of the listing reads Disabled.
    EXPECT_EQ(jobs.out, "1\tDocs\tIDLE\tDisabled\n");

    Result run = cli({"run", "Docs"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(readFile(work + "/dst/a.txt"), "alpha");
    EXPECT_FALSE(exists(work + "/dst/skip"));
    // Standard error is a file here and not a terminal.
    EXPECT_EQ(run.err, "") << "no progress line when standard error is not a terminal";

    Result logs = cli({"logs", "1"});
    ASSERT_EQ(logs.code, 0);
    // The first tab-separated field of the first logs line is the log id. A level of 0 ends the
    // line of a clean run; compare the "\t1\n" of a stopped run further down.
    const std::string id = logs.out.substr(0, logs.out.find('\t'));
    EXPECT_NE(logs.out.find("\t0\n"), std::string::npos);
    Result shown = cli({"show-log", id});
    EXPECT_EQ(shown.code, 0);
    // show-log prints the bytes of <id>.log from the run log folder, unchanged.
    EXPECT_EQ(shown.out, readFile(store::runLogFolder() + id + ".log"));
    EXPECT_NE(shown.out.find("Copied:\t" + work + "/src/a.txt\n"), std::string::npos);

    EXPECT_EQ(cli({"delete-job", "Docs"}).code, 0);
    EXPECT_EQ(cli({"jobs"}).out, "");
    // Deleting a job keeps its run log files on disk.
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
    // The next run is shown in local time as weekday, month/day/year and a 12-hour clock. The
    // 09:30 start survives the move to summer time.
    const std::string jobs = cli({"jobs"}).out;
    EXPECT_NE(jobs.find("1\tW\tIDLE\tMon 07/01/2030 09:30 AM\n"), std::string::npos) << jobs;
    EXPECT_NE(jobs.find("2\tY\tIDLE\t"), std::string::npos);

    struct Refusal {
        std::vector<std::string> args;
        const char* message;
    };
    // Each refused command must exit with 64 and print the same message the job editor gives.
    // Refusals cover both bad schedule values and bad paths or arguments.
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
    // The listing is unchanged after all the refusals, so not one of them stored a job.
    EXPECT_EQ(cli({"jobs"}).out, jobs) << "nothing was stored by a refused command";
    // Puts back the zone this test changed, for the tests that follow.
    setTimeZone("UTC");
}

TEST_F(CliTest, ExitStatusIsTheWorstLevelOfTheRuns) {
    cli({"add-job", "--name", "clean", "--source", "src", "--target", "a"});
    ::symlink("/nonexistent/target", (work + "/src2").c_str());
    ::mkdir((work + "/warn").c_str(), 0755);
    ::symlink("/nonexistent/file", (work + "/warn/dangling").c_str());
    // The source of this job holds only a dangling link, which a run reports at warning level 1.
    cli({"add-job", "--name", "warning", "--source", "warn", "--target", "b"});
    // A source that does not exist gives an error, level 2.
    cli({"add-job", "--name", "error", "--source", "missing", "--target", "c"});
    EXPECT_EQ(cli({"run", "clean"}).code, 0);
    // The exit code is the worst level among the runs: 0 and 1 give 1, and 0, 1 and 2 give 2.
    EXPECT_EQ(cli({"run", "warning", "clean"}).code, 1);
    EXPECT_EQ(cli({"run", "clean", "warning", "error"}).code, 2);
}

TEST_F(CliTest, CommandsThatWriteRefuseWhileAnotherOwnerHoldsTheCatalogue) {
    cli({"add-job", "--name", "J", "--source", "src", "--target", "dst"});
    // The test process itself holds the catalogue's lock, just as another running owner would.
    platform::UserLock held;
    bool busy = false;
    ASSERT_TRUE(held.tryAcquire(store::strandkeepDataFolder() + "Strandkeep.lock", busy));
    for (auto args : std::vector<std::vector<std::string>>{
             {"run", "J"}, {"delete-job", "J"}, {"daemon"}, {"add-job", "--name", "K", "--source", "src", "--target", "d"}}) {
        Result result = cli(args);
        // Each command that would write exits with 75 and says the catalogue is in use.
        EXPECT_EQ(result.code, 75) << args[0];
        EXPECT_NE(result.err.find("in use"), std::string::npos);
    }
    EXPECT_EQ(cli({"jobs"}).code, 0) << "reading needs no lock";
    // The refused run copied nothing.
    EXPECT_FALSE(exists(work + "/dst/a.txt"));
}

TEST_F(CliTest, DaemonStartsADueJobAndStopsCleanlyOnSigterm) {
    // The job started in 2020 and repeats daily, so it is already due when the daemon starts.
    ASSERT_EQ(cli({"add-job", "--name", "due", "--source", "src", "--target", "dst", "--start", "2020-01-01 08:00",
                   "--daily", "1"})
                  .code,
              0);
    const pid_t daemon = start({"--quiet", "daemon"});
    bool logged = false;
    // Polls every 10 ms, up to 1000 times, which is about ten seconds.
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
    // run would exit 75 while another owner held the lock, so a 0 here shows the daemon released
    // it.
    EXPECT_EQ(cli({"run", "due"}).code, 0) << "the lock was released";
}

namespace {

// Names in the folder other than "." and "..". The list is empty when the folder cannot be opened.
std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        ::closedir(d);
    }
    return names;
}

// Writes the given number of 1 MiB blocks of 'x', since 1 << 20 is 1,048,576 bytes. 512 blocks
// make 512 MiB.
void writeLargeFile(const std::string& path, std::size_t megabytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    const std::string block(1 << 20, 'x');
    for (std::size_t i = 0; i < megabytes; ++i) std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
}

}  // namespace

// A signal mid-copy: the copy ends at its next step, its temporary file goes, the run writes
// its log (saying it was stopped) and its row, and the exit code tells the shell which signal.
TEST_F(CliTest, ASignalStopsARunMidCopyCleanly) {
    ::mkdir((work + "/big").c_str(), 0755);
    // The file is large enough that the copy is still running when the signal arrives.
    writeLargeFile(work + "/big/large.bin", 512);
    ASSERT_EQ(cli({"add-job", "--name", "large", "--source", "big", "--target", "dst"}).code, 0);
    ::mkdir((work + "/dst").c_str(), 0755);
    // Each pair is a signal and its expected exit code, 128 plus the signal number: SIGINT 2 gives
    // 130, SIGTERM 15 gives 143, and SIGHUP 1 gives 129.
    const std::pair<int, int> signals[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    std::size_t runs = 0;
    for (auto [signal, code] : signals) {
        const pid_t run = start({"run", "large"});
        // The first entry in dst is the copy's temporary file, which shows the copy is under way.
        ASSERT_TRUE(waitUntil([&] { return !entries(work + "/dst").empty(); })) << "the copy began";
        ::kill(run, signal);
        const Result stopped = finish(run);
        EXPECT_EQ(stopped.code, code) << signal << stopped.err;
        // After the stop, neither the temporary file nor a partial copy is left in dst.
        EXPECT_EQ(entries(work + "/dst"), std::vector<std::string>{}) << "no temporary file, no half copy";
        const std::string logs = cli({"logs", "large"}).out;
        // runs is incremented before the comparison, so after the third signal the logs listing
        // must hold three lines.
        ASSERT_EQ(std::count(logs.begin(), logs.end(), '\n'), static_cast<long>(++runs)) << "a LOG row per run";
        // Level 1 in the listing marks a stopped run as a warning and not as clean.
        EXPECT_NE(logs.find("\t1\n"), std::string::npos) << "warning level: stopped, not clean";
        const std::string text = cli({"show-log", logs.substr(0, logs.find('\t'))}).out;
        EXPECT_NE(text.find("\n[Anomaly]\nWARNING: The run was stopped before it finished.\n"), std::string::npos) << text;
    }
}

// A stop request cuts a before script's wait short, for run and daemon alike; the script is
// not judged failed for it.
TEST_F(CliTest, ASignalCutsABeforeScriptsWaitShort) {
    // The script creates the marker file "began" and then sleeps for 20 seconds, so the marker
    // shows the script is running.
    writeFile(work + "/hang.sh", "#!/bin/sh\ntouch began\nexec sleep 20\n");
    ::chmod((work + "/hang.sh").c_str(), 0755);
    // A one-hour wait means only the signal can end the wait early. The 2020 daily start makes the
    // job due for the daemon.
    ASSERT_EQ(cli({"add-job", "--name", "hangs", "--source", "src", "--target", "dst", "--before", "hang.sh", "--wait",
                   "3600", "--start", "2020-01-01 08:00", "--daily", "1"})
                  .code,
              0);
    struct Case {
        std::vector<std::string> args;
        int signal;
        int code;
    };
    // run stopped by SIGINT exits 130, while the daemon treats SIGTERM as a normal stop and exits
    // 0.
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
        // The log must not report a before-script failure, because the signal only cut the wait
        // short.
        EXPECT_EQ(text.find("Before script"), std::string::npos) << "a wait cut short is no script failure";
    }
}

TEST_F(CliTest, AnUnusableCatalogueIsAnErrorNeverAnEmptyList) {
    ASSERT_EQ(cli({"add-job", "--name", "J", "--source", "src", "--target", "dst"}).code, 0);
    const std::string catalogue = store::cataloguePath();
    // The catalogue's contents after the add, read for reference.
    const std::string whole = readFile(catalogue);

    // The LOG row cannot be stored: the run is not reported clean.
    {
        sqlite3* db = nullptr;
        sqlite3_open(catalogue.c_str(), &db);
        // The trigger aborts every LOG insert with the text 'no room'. The run can copy its files
        // but cannot record itself.
        sqlite3_exec(db, "CREATE TRIGGER refuse BEFORE INSERT ON LOG BEGIN SELECT RAISE(ABORT, 'no room'); END", nullptr,
                     nullptr, nullptr);
        sqlite3_close(db);
    }
    const Result unrecorded = cli({"run", "J"});
    // A run that cannot store its LOG row must exit 74 and not report success.
    EXPECT_EQ(unrecorded.code, 74);
    // The message carries SQLite's own error text, which here is the one the trigger raised.
    EXPECT_NE(unrecorded.err.find("could not be recorded in the catalogue " + catalogue + ": no room"), std::string::npos)
        << unrecorded.err;

    // Overwrites the catalogue with bytes that are not an SQLite database.
    writeFile(catalogue, "not a catalogue at all" + std::string(4096, '\x7f'));
    for (auto args : std::vector<std::vector<std::string>>{{"jobs"}, {"run", "J"}, {"--quiet", "daemon"}, {"logs", "J"}}) {
        const Result result = cli(args);
        // Every command, listing commands included, exits 74. None of them may show an empty list.
        EXPECT_EQ(result.code, 74) << args.back();
        // "file is not a database" is SQLite's message for such a file.
        EXPECT_NE(result.err.find("the catalogue " + catalogue + " cannot be used: file is not a database"), std::string::npos)
            << result.err;
        EXPECT_EQ(result.out, "");
    }
    // The file is byte for byte as written, which matches QSQL::OpenCatalogueAt closing its
    // connection as soon as the schema cannot be read.
    EXPECT_EQ(readFile(catalogue), "not a catalogue at all" + std::string(4096, '\x7f')) << "never written";
}

TEST_F(CliTest, NamesThatWouldMisleadAreRefused) {
    ASSERT_EQ(cli({"add-job", "--name", "twin", "--source", "src", "--target", "a"}).code, 0);
    // The name is compared without its surrounding blanks, so " twin " counts as a second "twin".
    const Result second = cli({"add-job", "--name", " twin ", "--source", "src", "--target", "b"});
    EXPECT_EQ(second.code, 64);
    EXPECT_NE(second.err.find("a job named \"twin\" exists already; choose another name"), std::string::npos) << second.err;
    // A catalogue of an older version can still hold two jobs of one name.
    ASSERT_EQ(cli({"add-job", "--name", "other", "--source", "src", "--target", "b"}).code, 0);
    sqlite3* db = nullptr;
    // Direct SQL gives job 2 the same name as job 1, as a catalogue from an older version could
    // hold.
    ASSERT_EQ(sqlite3_open(store::cataloguePath().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE JOB SET NAME = 'twin' WHERE AID = 2", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // A name that matches two jobs is refused with 64, and neither job runs; the check below on
    // a/a.txt confirms this.
    const Result ambiguous = cli({"run", "twin"});
    EXPECT_EQ(ambiguous.code, 64);
    EXPECT_NE(ambiguous.err.find("2 jobs are named \"twin\"; give the job's id instead"), std::string::npos) << ambiguous.err;
    EXPECT_FALSE(exists(work + "/a/a.txt"));
    // An id always picks exactly one job.
    EXPECT_EQ(cli({"run", "2"}).code, 0);
    EXPECT_TRUE(exists(work + "/b/a.txt"));

    // Newline, tab and escape characters in a job name are refused.
    for (const char* name : {"two\nlines", "tab\there", "esc\x1b[2Jape"}) {
        const Result refused = cli({"add-job", "--name", name, "--source", "src", "--target", "c"});
        EXPECT_EQ(refused.code, 64);
        EXPECT_NE(refused.err.find("a job name must not contain control characters"), std::string::npos);
    }
}

TEST(TerminalText, ControlCharactersAreShownEscaped) {
    // Each control byte becomes \xNN in lowercase hex, so a newline becomes \x0a. A backslash is
    // doubled, so an escape in the output cannot be forged by the name itself. A control character
    // encoded as two UTF-8 bytes is escaped byte by byte, while other multibyte letters pass
    // through unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"plain/name.txt", "plain/name.txt"},
        {"evil\x1b]0;title\x07.txt", "evil\\x1b]0;title\\x07.txt"},
        {"line\nbreak\rand\ttab\x7f", "line\\x0abreak\\x0dand\\x09tab\\x7f"},
        {"back\\slash", "back\\\\slash"},
        {"c1 \xc2\x9b" "2J and \xc3\xa9t\xc3\xa9", "c1 \\xc2\\x9b2J and \xc3\xa9t\xc3\xa9"},
    };
    for (const auto& [raw, shown] : cases) EXPECT_EQ(cli::escapeControls(raw), shown);
}

namespace {

// A job over its own src and dst below the test's folder, backed up once:
// a.txt, sub/b.txt and sub/deep/c.txt.
struct Backup {
    std::string src, dst, name;
};

}  // namespace

// Fixture for restore tests: each test builds one or more backed-up jobs with backedUp.
class CliRestoreTest : public CliTest {
protected:
    // Builds the three-file source, adds the job with any extra options, and runs it once. sub
    // gets mode 0750, unlike the other folders, so a test can see folder modes come back.
    Backup backedUp(const std::string& name, const std::vector<std::string>& extra = {}) {
        Backup b{work + "/" + name + "-src", work + "/" + name + "-dst", name};
        ::mkdir(b.src.c_str(), 0755);
        ::mkdir((b.src + "/sub").c_str(), 0750);
        ::mkdir((b.src + "/sub/deep").c_str(), 0755);
        writeFile(b.src + "/a.txt", "alpha");
        writeFile(b.src + "/sub/b.txt", "bravo");
        writeFile(b.src + "/sub/deep/c.txt", "charlie");
        std::vector<std::string> add{"add-job", "--name", name, "--source", b.src, "--target", b.dst};
        add.insert(add.end(), extra.begin(), extra.end());
        EXPECT_EQ(cli(add).code, 0);
        EXPECT_EQ(cli({"run", name}).code, 0);
        return b;
    }
};

TEST_F(CliRestoreTest, VersionsAreSetPerLocationShownAndListedNewestFirst) {
    // This job mirrors and keeps three versions per file.
    Backup b = backedUp("V", {"--remove-targets", "--versions", "3"});
    const Result jobs = cli({"jobs", "--long"});
    // The long listing shows source and target with a trailing separator, the word mirror, and the
    // version count.
    EXPECT_NE(jobs.out.find("\t" + b.src + "/\t" + b.dst + "/\tmirror\tversions 3\n"), std::string::npos) << jobs.out;
    EXPECT_NE(cli({"show", "V"}).out.find("\tFile versions:\t3\n"), std::string::npos);
    // The two runs below each replace a.txt, and the copy they replace is kept as a version.
    writeFile(b.src + "/a.txt", "alpha two");
    ASSERT_EQ(cli({"run", "V"}).code, 0);
    writeFile(b.src + "/a.txt", "alpha three!");
    ASSERT_EQ(cli({"run", "V"}).code, 0);
    // Only the earlier copies are listed, not the current "alpha three!". The last field is the
    // size: 9 bytes for "alpha two" and 5 bytes for "alpha".
    const Result listed = cli({"versions", "V", b.src + "/a.txt"});
    ASSERT_EQ(listed.code, 0) << listed.err;
    // id, local date and time, size; newest first.
    const std::size_t firstEnd = listed.out.find('\n');
    ASSERT_NE(firstEnd, std::string::npos);
    const std::string first = listed.out.substr(0, firstEnd), second = listed.out.substr(firstEnd + 1);
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 2);
    EXPECT_EQ(first.substr(first.rfind('\t') + 1), "9") << listed.out;
    EXPECT_EQ(second.substr(second.rfind('\t') + 1), "5\n");
    // The first 25 characters are the version id, in the same form as 20200101-000000.000000000
    // below. As text, the newer id is the greater one.
    EXPECT_GT(first.substr(0, 25), second.substr(0, 25));
    // The older one comes back by its id, below another folder.
    const Result restored = cli({"restore", "V", b.src + "/a.txt", "--version", second.substr(0, 25), "--to", work + "/old"});
    EXPECT_EQ(restored.code, 0) << restored.out;
    EXPECT_EQ(readFile(work + "/old/a.txt"), "alpha");
    // An id that names no version is refused with 64.
    EXPECT_EQ(cli({"restore", "V", b.src + "/a.txt", "--version", "bogus"}).code, 64);
}

TEST_F(CliRestoreTest, RestoresFilesAndFoldersToTheirPlaceOrBelowAFolder) {
    struct Case {
        std::string name;
        std::string path;         // below the source
        bool toFolder;
        bool overwrite;
        int code;
        std::map<std::string, std::string> expected;  // below the destination root
    };
    // Without --overwrite, an existing file that differs stays as it is and the command exits 1.
    // With --overwrite, or into an empty folder, everything comes back and the command exits 0.
    const Case cases[] = {
        {"file-place", "a.txt", false, false, 1, {{"a.txt", "local"}}},
        {"file-place-over", "a.txt", false, true, 0, {{"a.txt", "alpha"}}},
        {"file-dir", "a.txt", true, false, 0, {{"a.txt", "alpha"}}},
        {"folder-place", "sub", false, false, 1, {{"sub/b.txt", "local"}, {"sub/deep/c.txt", "charlie"}}},
        {"folder-place-over", "sub", false, true, 0, {{"sub/b.txt", "bravo"}, {"sub/deep/c.txt", "charlie"}}},
        {"folder-dir", "sub", true, false, 0, {{"sub/b.txt", "bravo"}, {"sub/deep/c.txt", "charlie"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Backup b = backedUp(c.name);
        // The user damaged one file and lost another.
        writeFile(b.src + "/a.txt", "local");
        writeFile(b.src + "/sub/b.txt", "local");
        ::unlink((b.src + "/sub/deep/c.txt").c_str());
        ::rmdir((b.src + "/sub/deep").c_str());
        // The to-folder cases restore below <name>-out; the others restore straight into the
        // damaged source.
        const std::string root = c.toFolder ? work + "/" + c.name + "-out" : b.src;
        std::vector<std::string> args{"restore", c.name, b.src + "/" + c.path};
        if (c.toFolder) args.insert(args.end(), {"--to", root});
        if (c.overwrite) args.push_back("--overwrite");
        const Result r = cli(args);
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        for (const auto& [path, content] : c.expected) EXPECT_EQ(readFile(root + "/" + path), content) << path;
        // Exit code 1 means at least one existing file was left in place, and the output says
        // which.
        if (c.code == 1) {
            EXPECT_NE(r.out.find("WARNING: Not replaced, it exists and differs: " + b.src + "/"), std::string::npos);
        }
        // Times and permissions come back with the content; the backup is untouched.
        struct stat restored {}, backup {};
        // c.txt was deleted from the source, so every case restores it. Its mtime, down to the
        // nanosecond, and its mode must equal the backup's.
        if (c.path == "sub" && ::stat((root + "/sub/deep/c.txt").c_str(), &restored) == 0) {
            ::stat((b.dst + "/sub/deep/c.txt").c_str(), &backup);
            EXPECT_EQ(restored.st_mtim.tv_sec, backup.st_mtim.tv_sec);
            EXPECT_EQ(restored.st_mtim.tv_nsec, backup.st_mtim.tv_nsec);
            EXPECT_EQ(restored.st_mode, backup.st_mode);
        }
        // The sub folder created below the new root gets the backup's 0750 mode and mtime.
        if (c.toFolder && c.path == "sub") {
            struct stat folder {}, backupFolder {};
            ::stat((root + "/sub").c_str(), &folder);
            ::stat((b.dst + "/sub").c_str(), &backupFolder);
            EXPECT_EQ(folder.st_mode, backupFolder.st_mode);
            EXPECT_EQ(folder.st_mtim.tv_sec, backupFolder.st_mtim.tv_sec);
        }
        // Restoring reads the backup and never changes it.
        EXPECT_EQ(readFile(b.dst + "/a.txt"), "alpha");
        EXPECT_EQ(readFile(b.dst + "/sub/b.txt"), "bravo");
    }
}

TEST_F(CliRestoreTest, AFolderTheMirrorRemovedComesBackFromItsKeptVersions) {
    // Mirror mode with two kept versions, so files the mirror removes from the target are kept as
    // versions.
    Backup b = backedUp("M", {"--remove-targets", "--versions", "2"});
    writeFile(b.src + "/keep-source-listed", "x");
    for (const char* f : {"/sub/deep/c.txt", "/sub/b.txt"}) ::unlink((b.src + f).c_str());
    ::rmdir((b.src + "/sub/deep").c_str());
    ::rmdir((b.src + "/sub").c_str());
    // The mirror run removes sub from the target, so a restore must draw on the kept versions.
    ASSERT_EQ(cli({"run", "M"}).code, 0);
    ASSERT_FALSE(exists(b.dst + "/sub"));
    const Result r = cli({"restore", "M", b.src + "/sub"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(readFile(b.src + "/sub/b.txt"), "bravo");
    EXPECT_EQ(readFile(b.src + "/sub/deep/c.txt"), "charlie");
}

TEST_F(CliRestoreTest, LinksPlantedInTheBackupOrTheVersionsAreaAreNotFollowed) {
    Backup b = backedUp("L", {"--versions", "2"});
    const std::string outside = work + "/outside";
    ::mkdir(outside.c_str(), 0755);
    writeFile(outside + "/secret", "secret");
    // This file is named like a version id and is reachable only through the link planted below.
    writeFile(outside + "/20200101-000000.000000000", "forged version");
    // In the backup: a link to a file, and a link where a folder belongs.
    ASSERT_EQ(::symlink((outside + "/secret").c_str(), (b.dst + "/sub/evil").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), (b.dst + "/linked").c_str()), 0);
    // In the versions area: the folder of a.txt's versions is a link to a folder of forged ones.
    ::mkdir((b.dst + "/.strandkeep-versions").c_str(), 0700);
    ASSERT_EQ(::symlink(outside.c_str(), (b.dst + "/.strandkeep-versions/a.txt").c_str()), 0);

    // The link inside the backup is skipped with a warning, so the command exits 1 and the real
    // file b.txt still comes back.
    Result r = cli({"restore", "L", b.src + "/sub", "--to", work + "/restored"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("WARNING: A link in the backup is not followed: " + b.dst + "/sub/evil"), std::string::npos) << r.out;
    EXPECT_EQ(readFile(work + "/restored/sub/b.txt"), "bravo");
    EXPECT_FALSE(exists(work + "/restored/sub/evil"));

    // A path that runs through a linked folder in the backup is not restored.
    r = cli({"restore", "L", b.src + "/linked/secret", "--to", work + "/restored2"});
    EXPECT_NE(r.code, 0);
    EXPECT_FALSE(exists(work + "/restored2/linked/secret"));

    // The versions folder of a.txt is a link, so no versions are listed and the forged one cannot
    // be restored.
    EXPECT_EQ(cli({"versions", "L", b.src + "/a.txt"}).out, "");
    r = cli({"restore", "L", b.src + "/a.txt", "--version", "20200101-000000.000000000", "--to", work + "/restored3"});
    EXPECT_EQ(r.code, 2);
    EXPECT_FALSE(exists(work + "/restored3/a.txt"));

    // At the destination: a link where a folder belongs is not written through.
    ::rename((b.src + "/sub").c_str(), (work + "/moved-sub").c_str());
    ASSERT_EQ(::symlink(outside.c_str(), (b.src + "/sub").c_str()), 0);
    // The source's sub is now a link pointing outside. Restoring below it fails with 2 and writes
    // nothing through the link.
    r = cli({"restore", "L", b.src + "/sub/b.txt"});
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_FALSE(exists(outside + "/b.txt"));
    EXPECT_EQ(readFile(outside + "/secret"), "secret");
}

namespace {

// Runs the command line given (a wrapper such as setpriv first) and returns its result.
Result runCommandLine(const std::vector<std::string>& command, const std::string& work, const std::string& out = "") {
    // Like start, but argv[0] is looked up in PATH, the call waits for the exit, and standard
    // output can go to a chosen file. When out is given, the returned out text is empty.
    std::vector<std::string> all = command;
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string outPath = out.empty() ? work + "/out" : out;
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (work + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, work.c_str());
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A failed spawn returns the default Result, with code -1 and empty texts.
    if (spawned != 0) return {};
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out.empty() ? readFile(work + "/out") : "", readFile(work + "/err")};
}

// Switching to another uid needs root and an executable setpriv.
bool haveSetpriv() { return ::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) == 0; }

// Prefix that runs a command as uid and gid 65534 with no supplementary groups, so it shares none
// of this process's groups.
const std::vector<std::string> kAsOtherUser = {"/usr/bin/setpriv", "--reuid", "65534", "--regid", "65534", "--clear-groups"};

}  // namespace

TEST_F(CliTest, ADataFolderAnotherUserCouldFillIsRefusedWithExit74) {
    // Handing the folder to another uid needs chown, and chown needs root.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand a folder to another user";
    const std::string base = std::getenv("XDG_DATA_HOME");
    // A catalogue planted in a folder the planter owns: its before script would run as us.
    ::mkdir((base + "/Quenlow").c_str(), 0755);
    ::mkdir(store::strandkeepDataFolder().c_str(), 0755);
    ::chown(store::strandkeepDataFolder().c_str(), 65534, 65534);
    // Every command, readers included, refuses the folder with 74.
    for (auto args : std::vector<std::vector<std::string>>{{"jobs"}, {"--quiet", "daemon"}, {"run", "1"}, {"show-log", "1"}}) {
        const Result refused = cli(args);
        EXPECT_EQ(refused.code, 74) << args.back();
        // The data folder's path ends with a separator, which the message leaves out;
        // preparePrivateDataFolder strips trailing separators in the same way.
        EXPECT_NE(refused.err.find("the folder " + store::strandkeepDataFolder().substr(0, store::strandkeepDataFolder().size() - 1) +
                                   " belongs to another user (uid 65534)"),
                  std::string::npos)
            << refused.err;
    }
    // No catalogue was created in the refused folder.
    EXPECT_FALSE(exists(store::cataloguePath()));
    ::chmod(base.c_str(), 0777);
    ::chown(store::strandkeepDataFolder().c_str(), 0, 0);
    // The data folder now belongs to us again, but its parent is mode 0777. The parent is checked
    // first, so its fault is the one reported.
    const Result open = cli({"jobs"});
    EXPECT_EQ(open.code, 74);
    EXPECT_NE(open.err.find("the folder " + base + " can be written by other users"), std::string::npos) << open.err;
}

TEST_F(CliTest, AnotherUserCanNeitherReadNorUseOurCatalogue) {
    if (!haveSetpriv()) GTEST_SKIP() << "needs root and setpriv for a second user";
    ::umask(022);
    ASSERT_EQ(cli({"add-job", "--name", "J", "--source", "src", "--target", "dst"}).code, 0);
    ASSERT_EQ(cli({"run", "J"}).code, 0);
    const std::string data = store::strandkeepDataFolder();
    std::vector<std::string> readCatalogue = kAsOtherUser;
    readCatalogue.insert(readCatalogue.end(), {"cat", store::cataloguePath()});
    // The other user cannot read the catalogue.
    EXPECT_NE(runCommandLine(readCatalogue, work).code, 0);
    std::vector<std::string> listLogs = kAsOtherUser;
    listLogs.insert(listLogs.end(), {"ls", store::runLogFolder()});
    // The other user cannot even list the run log folder.
    EXPECT_NE(runCommandLine(listLogs, work).code, 0);
    // The other user's own strandkeep-cli, pointed at our folder, refuses it.
    std::vector<std::string> theirs = kAsOtherUser;
    // The other user's process inherits our XDG_DATA_HOME and so looks at our folder. That folder
    // belongs to uid 0, the root user that runs this test.
    theirs.insert(theirs.end(), {STRANDKEEP_CLI, "jobs"});
    const Result refused = runCommandLine(theirs, work);
    EXPECT_EQ(refused.code, 74) << refused.err;
    EXPECT_NE(refused.err.find("belongs to another user (uid 0)"), std::string::npos) << refused.err;
}

TEST_F(CliTest, ALockFileThatIsNotOurOwnRegularFileEndsTheStart) {
    ASSERT_EQ(cli({"add-job", "--name", "J", "--source", "src", "--target", "dst"}).code, 0);
    const std::string lock = store::strandkeepDataFolder() + "Strandkeep.lock";
    const std::string elsewhere = work + "/elsewhere.lock";
    struct Case {
        const char* name;
        std::function<void()> plant;
        const char* reason;
        bool root;
    };
    // Four things can stand where the lock file belongs. The last case needs root to give the file
    // to another uid.
    const Case cases[] = {
        {"a link", [&] { ::symlink(elsewhere.c_str(), lock.c_str()); }, "it is a symbolic link", false},
        {"a folder", [&] { ::mkdir(lock.c_str(), 0700); }, "Is a directory", false},
        {"a FIFO", [&] { ::mkfifo(lock.c_str(), 0600); }, "it is not a regular file", false},
        {"another user's file", [&] { writeFile(lock, ""); ::chown(lock.c_str(), 65534, 65534); },
         "it belongs to another user (uid 65534)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.root && ::geteuid() != 0) continue;
        ::unlink(lock.c_str());
        ::rmdir(lock.c_str());
        c.plant();
        // Both run and the daemon end with exit code 2 and name the reason the lock cannot be
        // used.
        for (auto args : std::vector<std::vector<std::string>>{{"run", "J"}, {"--quiet", "daemon"}}) {
            const Result refused = cli(args);
            EXPECT_EQ(refused.code, 2) << args.back();
            EXPECT_NE(refused.err.find("cannot use the lock file " + lock + ": " + c.reason), std::string::npos) << refused.err;
        }
        EXPECT_FALSE(exists(work + "/dst/a.txt")) << "nothing ran without the lock";
        // The program did not create the lock file's link target.
        EXPECT_FALSE(exists(elsewhere)) << "nothing created through the link";
    }
    ::unlink(lock.c_str());
    ::rmdir(lock.c_str());
    // Once the lock path is clear again, runs work.
    EXPECT_EQ(cli({"run", "J"}).code, 0);
}

namespace {

// Stores a daily job with the times given straight into the catalogue, as a crafted file would.
void craftJob(const std::string& name, const std::string& start, const std::string& next) {
    // The SQL is built by pasting strings together, so name and times must be plain literals
    // without quotes.
    sqlite3* db = nullptr;
    sqlite3_open(store::cataloguePath().c_str(), &db);
    const std::string sql = "INSERT INTO JOB (VOID_G, NAME, DESCRIPTION, DISABLED, SCRIPTING, SCRIPT_WAIT_TIME, "
                            "TIME_SCHEDULED, TIME_SCHEDULED_NEXT, RECURRENCE_PATTERN, RECURRENCE_BLOCK) VALUES "
                            "(0, '" + name + "', '', 0, 0, 30, " + start + ", " + next + ", 1, '1,0,0,1,0,1')";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

}  // namespace

TEST_F(CliTest, ACraftedCatalogueWithExtremeTimesNeverHangsTheDaemonOrTheList) {
    ASSERT_EQ(cli({"jobs"}).code, 0);  // makes the catalogue
    // The three rows hold a far-past time, the smallest 64-bit value and the largest 64-bit value.
    craftJob("past", "-70000000000000000", "-70000000000000000");
    craftJob("smallest", "-9223372036854775808", "-9223372036854775808");
    craftJob("largest", "9223372036854775807", "9223372036854775807");
    const Result jobs = cli({"jobs"});
    EXPECT_EQ(jobs.code, 0);
    // The listing still finishes, and each job reads "Cannot be scheduled" instead of a time.
    EXPECT_EQ(jobs.out, "1\tpast\tIDLE\tCannot be scheduled\n2\tsmallest\tIDLE\tCannot be scheduled\n"
                        "3\tlargest\tIDLE\tCannot be scheduled\n");
    // The warning names the job, its id, the column and the value it cannot use.
    EXPECT_NE(jobs.err.find("job \"smallest\" (id 2) cannot be scheduled and runs only when started by hand: its start "
                            "time (TIME_SCHEDULED) of -9223372036854775808 cannot be used"),
              std::string::npos)
        << jobs.err;

    // The daemon is started without --quiet so it writes its reasons to work/err.
    const pid_t daemon = start({"daemon"});
    // Job 3 is the last of the three, so seeing "(id 3)" means all three have been judged.
    ASSERT_TRUE(waitUntil([&] { return readFile(work + "/err").find("(id 3)") != std::string::npos; }));
    ::kill(daemon, SIGINT);
    const Result stopped = finish(daemon);
    EXPECT_EQ(stopped.code, 0) << stopped.err;
    std::size_t said = 0;
    // Counts the occurrences of the phrase; stepping past each match avoids counting the same one
    // twice.
    for (std::size_t at = 0; (at = stopped.err.find("cannot be scheduled", at)) != std::string::npos; ++at) ++said;
    EXPECT_EQ(said, 3u) << "each said once: " << stopped.err;
    // Nothing was logged for the smallest job, so the daemon did not start it on its own.
    EXPECT_EQ(cli({"logs", "2"}).out, "") << "nothing ran by itself";
}

TEST_F(CliTest, ShowLogEscapesControlsOnATerminalAndStreamsALargeLog) {
    const std::string logs = store::runLogFolder();
    ASSERT_EQ(cli({"jobs"}).code, 0);
    // A log of an earlier release that holds a name with escape sequences raw.
    writeFile(logs + "100.log", "\n[File Copy]\nCopied:\t/src/evil\x1b]0;owned\x07\x1b[2J\xc2\x9b" "1m\\x.txt\n");
    int controller = -1, terminal = -1;
    ASSERT_EQ(::openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
    // Raw mode stops the terminal from turning "\n" into "\r\n", so the bytes read from the
    // controller side match the expected text exactly.
    struct termios raw {};
    ::tcgetattr(terminal, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(terminal, TCSANOW, &raw);
    std::vector<std::string> all{STRANDKEEP_CLI, "show-log", "100"};
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output is the terminal side of the pair, so the program sees a terminal
    // there.
    posix_spawn_file_actions_adddup2(&actions, terminal, 1);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, STRANDKEEP_CLI, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(terminal);
    std::string shown;
    char buffer[4096];
    for (ssize_t n; (n = ::read(controller, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<std::size_t>(n));
    ::close(controller);
    EXPECT_EQ(shown, "\n[File Copy]\nCopied:\t/src/evil\\x1b]0;owned\\x07\\x1b[2J\\xc2\\x9b1m\\x.txt\n");
    // When standard output is a file, show-log writes the log unchanged.
    EXPECT_EQ(cli({"show-log", "100"}).out, readFile(logs + "100.log")) << "piped, the bytes pass unchanged";

    // A 512 MB log (sparse, so it costs no disk) is shown in constant memory.
    const int fd = ::open((logs + "200.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // 512 << 20 is 536,870,912 bytes of zeros. The file is sparse, so it takes no disk space.
    ASSERT_EQ(::ftruncate(fd, off_t(512) << 20), 0);
    ::close(fd);
    const pid_t big = [&] {
        std::vector<std::string> words{STRANDKEEP_CLI, "show-log", "200"};
        std::vector<char*> v;
        for (auto& w : words) v.push_back(w.data());
        v.push_back(nullptr);
        posix_spawn_file_actions_t a;
        posix_spawn_file_actions_init(&a);
        // The output goes to /dev/null, so only the program's own memory use is measured.
        posix_spawn_file_actions_addopen(&a, 1, "/dev/null", O_WRONLY, 0);
        pid_t p = -1;
        posix_spawn(&p, STRANDKEEP_CLI, &a, nullptr, v.data(), environ);
        posix_spawn_file_actions_destroy(&a);
        return p;
    }();
    struct rusage usage {};
    // wait4 also returns the child's resource use. On Linux ru_maxrss is given in kilobytes, so
    // the limit below is 64 MiB, an eighth of the log's size.
    ASSERT_EQ(::wait4(big, &status, 0, &usage), big);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // A sanitizer's shadow memory and quarantine dwarf the program's own: the peak says
    // something only in a plain build.
    EXPECT_LT(usage.ru_maxrss, 64 * 1024) << "kilobytes at the peak";
#endif
}

TEST_F(CliTest, EveryMessageShowsControlCharactersEscaped) {
    const std::string base = std::getenv("XDG_DATA_HOME");
    // A folder whose name holds an escape character.
    const std::string odd = base + "/odd\x1b[2Jname";
    ::mkdir(odd.c_str(), 0777);
    ::chmod(odd.c_str(), 0777);
    ::setenv("XDG_DATA_HOME", odd.c_str(), 1);
    // The folder is writable by others, so the refusal message quotes its path, escape character
    // included.
    const Result refused = cli({"jobs"});
    ::setenv("XDG_DATA_HOME", base.c_str(), 1);
    EXPECT_EQ(refused.code, 74);
    EXPECT_EQ(refused.err.find('\x1b'), std::string::npos) << refused.err;
    // The escape character appears in the message as text.
    EXPECT_NE(refused.err.find("odd\\x1b[2Jname can be written by other users"), std::string::npos) << refused.err;
    const Result unknown = cli({"run", "no\x1b]0;t\x07job"});
    EXPECT_EQ(unknown.err.find('\x1b'), std::string::npos) << unknown.err;
    const Result command = cli({"bogus\x1b[2J"});
    EXPECT_EQ(command.err.find('\x1b'), std::string::npos) << command.err;
}

namespace {

// Every item below the folder with its type, permissions, size, times to the nanosecond and
// content (or link text): two snapshots are equal only when nothing at all was changed.
std::string treeSnapshot(const std::string& folder) {
    // Each entry's line includes its inode, so a file deleted and rewritten with the same bytes
    // still changes the snapshot.
    std::string out;
    std::vector<std::string> names = listFolder(folder);
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) continue;
        out += path + " " + std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
               std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
               std::to_string(st.st_ino) + "\n";
        if (S_ISREG(st.st_mode)) out += readFile(path) + "\n";
        if (S_ISLNK(st.st_mode)) {
            char link[4096];
            // readlink does not add a terminating zero; n gives the length, and a failure adds an
            // empty line.
            const ssize_t n = ::readlink(path.c_str(), link, sizeof link);
            out += std::string(link, n > 0 ? static_cast<std::size_t>(n) : 0) + "\n";
        }
        if (S_ISDIR(st.st_mode)) out += treeSnapshot(path);
    }
    return out;
}

// "(none)" lets a catalogue that appears during the test differ from one that was absent.
std::string fileBytes(const std::string& path) { return exists(path) ? readFile(path) : std::string("(none)"); }

}  // namespace

TEST_F(CliTest, ADryRunPrintsWhatARunWouldDoAndChangesNothingAtAll) {
    ASSERT_EQ(cli({"add-job", "--name", "Mirror", "--source", "src", "--target", "dst", "--remove-targets", "--daily",
                   "1", "--start", "2030-01-01 08:00"})
                  .code,
              0);
    // The first real run, so the later dry run compares against an existing backup.
    ASSERT_EQ(cli({"run", "Mirror"}).code, 0);
    // Since the last run: a new file, a changed one, a file and a folder gone from the source.
    ::mkdir((work + "/src/new").c_str(), 0700);
    writeFile(work + "/src/new/n.txt", "brand new");
    writeFile(work + "/src/a.txt", "alpha, longer now");
    // The backup gets items the source lacks, so a mirror run would delete them.
    writeFile(work + "/dst/gone.txt", "12345");
    ::mkdir((work + "/dst/old").c_str(), 0755);
    ::mkdir((work + "/dst/old/deeper").c_str(), 0755);
    writeFile(work + "/dst/old/x", "xx");
    writeFile(work + "/dst/old/deeper/y", "yyy");
    // A leftover temporary file and a link in the backup: a run would delete them, a dry run
    // touches neither.
    writeFile(work + "/dst/a.txt.000000000001.tmp_2011.tmp", "left");
    ASSERT_EQ(::symlink("/etc", (work + "/dst/link").c_str()), 0);

    const std::string dataFolder = store::strandkeepDataFolder();
    const std::string targetBefore = treeSnapshot(work + "/dst");
    const std::string sourceBefore = treeSnapshot(work + "/src");
    const std::string dataBefore = treeSnapshot(dataFolder);
    const std::string catalogueBefore = fileBytes(store::cataloguePath());
    // The job listing and the logs listing as they stand before the dry run.
    const std::string jobsBefore = cli({"jobs"}).out;
    const std::string logsBefore = cli({"logs", "Mirror"}).out;

    const Result dry = cli({"run", "--dry-run", "Mirror"});
    EXPECT_EQ(dry.code, 0) << dry.err;
    EXPECT_EQ(dry.err, "");
    const std::string s = work + "/src/", d = work + "/dst/";
    // a.txt now has 17 bytes and n.txt has 9, so the copies total 26 bytes over the 2 source
    // files. The deletions count 7 items: the temporary file, gone.txt, link, old, and old's x,
    // deeper and y. x and y hold 2 and 3 bytes, which gives the 5 bytes of old.
    for (const std::string& line : std::vector<std::string>{
             "[Mirror]\n",
             "Copied:\t" + s + "a.txt\t17 bytes, changed\n",
             "Copied:\t" + s + "new/n.txt\t9 bytes, new\n",
             "Delete:\t" + d + "a.txt.000000000001.tmp_2011.tmp\t4 bytes\n",
             "Delete:\t" + d + "gone.txt\t5 bytes\n",
             "Delete:\t" + d + "link\t",
             "Delete:\t" + d + "old\tfolder with 3 items, 5 bytes\n",
             "Dry run: 2 files looked at; would copy 2 files (26 bytes) and delete 7 items (",
             "nothing was changed.\n"})
        EXPECT_NE(dry.out.find(line), std::string::npos) << line << "\nin:\n" << dry.out;
    // A folder to be deleted gets one line, and its contents are not listed.
    EXPECT_EQ(dry.out.find("Delete:\t" + d + "old/"), std::string::npos) << "what a deleted folder holds goes with it";

    // Source, target, data folder, catalogue bytes, listing and logs are all exactly as before the
    // dry run.
    EXPECT_EQ(treeSnapshot(work + "/dst"), targetBefore) << "the target is byte for byte as it was";
    EXPECT_EQ(treeSnapshot(work + "/src"), sourceBefore);
    EXPECT_EQ(treeSnapshot(dataFolder), dataBefore) << "no run log file, nothing new beside the catalogue";
    EXPECT_EQ(fileBytes(store::cataloguePath()), catalogueBefore) << "no LOG row, no schedule change";
    EXPECT_EQ(cli({"jobs"}).out, jobsBefore) << "state and next run unchanged";
    EXPECT_EQ(cli({"logs", "Mirror"}).out, logsBefore);

    // The run then does what the dry run said.
    const Result run = cli({"run", "Mirror"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(readFile(work + "/dst/a.txt"), "alpha, longer now");
    EXPECT_EQ(readFile(work + "/dst/new/n.txt"), "brand new");
    // The real run then leaves exactly what the dry run promised.
    EXPECT_EQ(listFolder(work + "/dst"), (std::vector<std::string>{"a.txt", "new"}));
}

TEST_F(CliTest, ADryRunExitsAsTheRunWouldForWhatItCanSee) {
    ASSERT_EQ(cli({"add-job", "--name", "Clean", "--source", "src", "--target", "dst"}).code, 0);
    ASSERT_EQ(cli({"add-job", "--name", "Lost", "--source", "missing", "--target", "dst2", "--remove-targets"}).code, 0);
    ::mkdir((work + "/src/in").c_str(), 0755);
    // This job's target lies inside its own source folder.
    ASSERT_EQ(cli({"add-job", "--name", "Inside", "--source", "src", "--target", "src/in"}).code, 0);
    struct Case {
        const char* job;
        int code;
        std::string line;
    };
    // The dry run gives the same exit code a real run would: 0 for a clean run, 2 for a source it
    // cannot open or a target inside its source.
    const Case cases[] = {
        {"Clean", 0, "Copied:\t" + work + "/src/a.txt\t5 bytes, new\n"},
        {"Lost", 2, "ERROR: Unable to open directory: " + work + "/missing/\n"},
        {"Inside", 2, "ERROR: The target folder lies inside its source folder: " + work + "/src/in/"},
    };
    for (const Case& c : cases) {
        const Result dry = cli({"run", "--dry-run", c.job});
        EXPECT_EQ(dry.code, c.code) << c.job << "\n" << dry.out;
        EXPECT_NE(dry.out.find(c.line), std::string::npos) << c.job << "\n" << dry.out;
    }
    // The dry runs did not even create the target folders.
    EXPECT_FALSE(exists(work + "/dst")) << "not even the target folder is made";
    EXPECT_FALSE(exists(work + "/dst2"));
    // Several jobs at once: the worst status; --quiet prints nothing.
    const Result both = cli({"--quiet", "run", "--dry-run", "Clean", "Lost"});
    // With several jobs, the worst level wins; --quiet suppresses the listing but not the exit
    // code.
    EXPECT_EQ(both.code, 2);
    EXPECT_EQ(both.out, "");
    // An unknown option after --dry-run is still refused with 64.
    EXPECT_EQ(cli({"run", "--dry-run", "--bogus", "Clean"}).code, 64);
    // No dry run writes a log.
    EXPECT_EQ(cli({"logs", "Clean"}).out, "") << "no run was logged";
}

TEST_F(CliTest, AMirrorThatWouldDeleteMostOfItsBackupIsHeldBackUntilAllowed) {
    for (int i = 0; i < 10; ++i) writeFile(work + "/src/keep" + std::to_string(i), "k");
    ASSERT_EQ(cli({"add-job", "--name", "M", "--source", "src", "--target", "dst", "--remove-targets"}).code, 0);
    ::mkdir((work + "/dst").c_str(), 0755);
    // The source has a.txt and 10 keep files, which the first run copies. Together with the 60
    // orphans, the target then holds 71 items.
    for (int i = 0; i < 60; ++i) writeFile(work + "/dst/orphan" + std::to_string(i), "o");
    // 60 of 71 backed-up items would go: an unmounted source looks just like this.
    const Result dry = cli({"run", "--dry-run", "M"});
    // The dry run already reports the hold with exit code 1.
    EXPECT_EQ(dry.code, 1);
    EXPECT_NE(dry.out.find("The guard against mass deletion would hold back 60 deletions"), std::string::npos) << dry.out;
    // Each held deletion gets a line ending in "held back".
    EXPECT_NE(dry.out.find("Delete:\t" + work + "/dst/orphan7\t1 byte, held back\n"), std::string::npos) << dry.out;

    const Result held = cli({"run", "M"});
    EXPECT_EQ(held.code, 1);
    // The real run also exits 1 and leaves all 71 items in place.
    EXPECT_EQ(listFolder(work + "/dst").size(), 71u) << "nothing deleted";
    const std::string logs = cli({"logs", "M"}).out;
    const std::string log = cli({"show-log", logs.substr(0, logs.find('\t'))}).out;
    EXPECT_NE(log.find("WARNING: The mirror would delete 60 of 71 backed-up items and deleted none"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Delete:\t"), std::string::npos);

    // The next run holds back again: a schedule never passes the guard on its own.
    EXPECT_EQ(cli({"run", "M"}).code, 1);
    EXPECT_EQ(listFolder(work + "/dst").size(), 71u);

    const Result allowed = cli({"run", "--allow-deletions", "M"});
    EXPECT_EQ(allowed.code, 0) << allowed.out;
    // --allow-deletions lets the mirror remove the 60 orphans, which leaves a.txt and the 10 keep
    // files.
    EXPECT_EQ(listFolder(work + "/dst").size(), 11u);
    EXPECT_TRUE(exists(work + "/dst/keep3"));
}

TEST_F(CliTest, FewDeletionsOrLessThanHalfPassTheGuard) {
    struct Case {
        int kept, orphans;
        bool held;
    };
    // Held back only when more than half of the backed-up items, and at least 50, would go.
    const Case cases[] = {{0, 49, false}, {60, 50, false}, {48, 50, true}, {1, 50, true}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string src = "s" + std::to_string(n), dst = "d" + std::to_string(n), name = "G" + std::to_string(n);
        ++n;
        ::mkdir((work + "/" + src).c_str(), 0755);
        ::mkdir((work + "/" + dst).c_str(), 0755);
        writeFile(work + "/" + src + "/a.txt", "a");  // the source must not be empty
        for (int i = 0; i < c.kept; ++i) writeFile(work + "/" + src + "/k" + std::to_string(i), "k");
        for (int i = 0; i < c.orphans; ++i) writeFile(work + "/" + dst + "/o" + std::to_string(i), "o");
        ASSERT_EQ(cli({"add-job", "--name", name, "--source", src, "--target", dst, "--remove-targets"}).code, 0);
        const Result run = cli({"run", name});
        EXPECT_EQ(run.code, c.held ? 1 : 0) << name;
        // The target keeps a.txt and the kept files, plus the orphans when they are held.
        EXPECT_EQ(listFolder(work + "/" + dst).size(), static_cast<std::size_t>(1 + c.kept + (c.held ? c.orphans : 0)))
            << name;
    }
}

TEST_F(CliTest, AddJobRefusesMirrorsThatWouldWipeOtherFoldersAndWarnsOfExtraItems) {
    const std::string home = std::getenv("HOME");
    ::mkdir((work + "/holder").c_str(), 0755);
    ::mkdir((work + "/holder/data").c_str(), 0755);
    // Each target is refused in mirror mode with 64.
    const struct {
        std::string target;
        std::string message;
    } refusals[] = {
        {home, "A mirrored target folder must not be your home folder"},
        {"/", "A mirrored target folder must not be \"/\""},
        {work + "/holder", "A mirrored target folder must not hold the source folder"},
    };
    for (const auto& r : refusals) {
        const Result refused =
            cli({"add-job", "--name", "R", "--source", work + "/holder/data", "--target", r.target, "--remove-targets"});
        EXPECT_EQ(refused.code, 64) << r.target;
        EXPECT_NE(refused.err.find(r.message), std::string::npos) << refused.err;
    }
    // None of the refused jobs was stored.
    EXPECT_EQ(cli({"jobs"}).out, "");
    // Without mirror the home folder is only a target like any other.
    EXPECT_EQ(cli({"add-job", "--name", "Plain", "--source", "src", "--target", home}).code, 0);

    ::mkdir((work + "/used").c_str(), 0755);
    writeFile(work + "/used/.bashrc", "rc");
    ::mkdir((work + "/used/Documents").c_str(), 0755);
    writeFile(work + "/used/a.txt", "the source has it");
    // The used folder holds .bashrc and Documents, which the source lacks; a.txt the source also
    // has. The job is still stored (exit 0), but a warning lists the 2 extra items.
    const Result warned = cli({"add-job", "--name", "W", "--source", "src", "--target", "used", "--remove-targets"});
    EXPECT_EQ(warned.code, 0);
    EXPECT_NE(warned.err.find("warning: The target folder " + work + "/used/ already holds 2 items that the source does "
                              "not have (.bashrc, Documents). The mirror will delete them at the next run."),
              std::string::npos)
        << warned.err;
    for (int i = 0; i < 8; ++i) writeFile(work + "/used/extra" + std::to_string(i), "e");
    const Result many = cli({"add-job", "--name", "W2", "--source", "src", "--target", "used", "--remove-targets"});
    // With 10 extra items, the warning names the first five and adds "and 5 more".
    EXPECT_NE(many.err.find("already holds 10 items that the source does not have (.bashrc, Documents, extra0, extra1, "
                            "extra2 and 5 more)"),
              std::string::npos)
        << many.err;
    const Result plain = cli({"add-job", "--name", "W3", "--source", "src", "--target", "used"});
    // A target without mirror mode gets no warning, since a copy never deletes anything.
    EXPECT_EQ(plain.err, "") << "a target without mirror loses nothing";
}
