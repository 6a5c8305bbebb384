#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/controller.h"
#include "tests/engine/engine_fixture.h"

using namespace testing_support;

namespace {

// No process by that id at all: not running, and no zombie left unreaped.
bool processGone(pid_t pid) { return waitUntil([pid] { return !exists("/proc/" + std::to_string(pid)); }); }

// A process still running whose command line names the file (a zombie has none).
bool anyProcessRuns(const std::string& path) {
    DIR* proc = ::opendir("/proc");
    bool found = false;
    while (dirent* entry = proc ? ::readdir(proc) : nullptr) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        std::ifstream file(std::string("/proc/") + entry->d_name + "/cmdline");
        std::string cmdline((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (cmdline.find(path) != std::string::npos) found = true;
    }
    if (proc) ::closedir(proc);
    return found;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A process the script started: once the script is gone it is no child of ours, so a zombie
// of it counts as ended (its new parent reaps it).
bool endsSoon(pid_t pid) {
    const std::string cmdline = "/proc/" + std::to_string(pid) + "/cmdline";
    return waitUntil([&] { return !exists(cmdline) || readFile(cmdline).empty(); });
}

pid_t pidIn(const std::string& path) { return static_cast<pid_t>(std::stoi(readFile(path))); }

// Holds the run at its first entry until hold() answers, then returns.
class HoldingProgress : public engine::RunProgress {
public:
    explicit HoldingProgress(std::function<void()> hold) : hold_(std::move(hold)) {}
    void counters(const JOB_t&, std::uint64_t, std::uint64_t, std::uint64_t) override {
        if (held_) return;
        held_ = true;
        hold_();
    }

private:
    std::function<void()> hold_;
    bool held_ = false;
};

// Runs, and what they start, are ours to end: a script that is still running when the run
// goes on without it leaves nothing behind.
const char* const kHangingBody = "sleep 300 &\necho $! > \"$0.child\"\necho $$ > \"$0.began\"\nwait";
const char* const kStubbornBody =
    "trap '' TERM\nsleep 300 &\necho $! > \"$0.child\"\necho $$ > \"$0.began\"\nwait\nwait";

}  // namespace

// A stop of the run ends a before script it did not wait for or that outlived its wait, with
// whatever that script started; the run's log says so.
TEST_F(EngineTest, AStopEndsABeforeScriptTheRunWentOnWithout) {
    struct Case {
        const char* name;
        const char* body;
        int wait;
        const char* entry;
    };
    const Case cases[] = {
        {"not waited for", kHangingBody, 0, "WARNING: The run was stopped, so its before script was ended: "},
        {"outlived its wait", kHangingBody, 1, "WARNING: The run was stopped, so its before script was ended: "},
        {"ignores the request", kStubbornBody, 0,
         "WARNING: The run was stopped, so its before script was ended; it was still running 5 seconds later and was "
         "killed: "},
    };
    const std::string src = dir("src");
    writeFile(src + "/file", "data");
    for (const Case& c : cases) {
        const std::string folder = dir(std::string("scripts-") + c.name);
        const std::string path = writeScript(folder, "before.sh", c.body);
        JOB_t* job = addJob(c.name);
        addLocation(job, src, dir(std::string("dst-") + c.name));
        job->SCRIPTING = true;
        job->SCRIPT_BEFORE = path;
        job->SCRIPT_WAIT_TIME = c.wait;
        HoldingProgress progress([&] {
            EXPECT_TRUE(waitForPath(path + ".began") && waitForPath(path + ".child")) << c.name;
            model->SetJobState(*job, STOPPING);
        });
        model->SetJobState(*job, STARTING);
        engine::RunJob(*model, *job, &progress);
        const std::string text = logText(*job->Logs.front());
        EXPECT_TRUE(contains(text, std::string(c.entry) + path + "\n")) << c.name << "\n" << text;
        EXPECT_TRUE(processGone(pidIn(path + ".began"))) << c.name;
        const pid_t child = pidIn(path + ".child");
        EXPECT_TRUE(endsSoon(child)) << c.name << ": what the script started outlived the run";
        ::kill(child, SIGKILL);
    }
}

// The program's end (the controller's shutdown) ends what runs left running: a before script
// that was not waited for and an after script of a finished run, reaped with no zombie left;
// and the after script of a run the program's end stopped, which the run's log names.
TEST_F(EngineTest, TheProgramsEndEndsScriptsRunsLeftRunning) {
    using namespace std::chrono_literals;
    const std::string src = dir("src");
    writeFile(src + "/file", "data");
    const std::string folder = dir("scripts");
    const std::string before = writeScript(folder, "before.sh", kHangingBody);
    const std::string after = writeScript(folder, "after.sh", kStubbornBody);
    const std::string lateAfter = writeScript(folder, "late-after.sh", "while :; do sleep 1; done");

    JOB_t* finished = addJob("finished");
    addLocation(finished, src, dir("dst1"));
    finished->SCRIPTING = true;
    finished->SCRIPT_BEFORE = before;
    finished->SCRIPT_AFTER = after;
    finished->SCRIPT_WAIT_TIME = 0;
    ASSERT_TRUE(model->SaveJob(*finished));
    JOB_t* stopped = addJob("stopped by the end");
    addLocation(stopped, src, dir("dst2"));
    stopped->SCRIPTING = true;
    stopped->SCRIPT_AFTER = lateAfter;
    ASSERT_TRUE(model->SaveJob(*stopped));

    HoldingProgress progress([&] {
        // The second run is held until the program's end has asked it to stop.
        waitUntil([&] { return model->GetJobState(stopped) == STOPPING; });
    });
    engine::Controller controller(1h);
    controller.Attach(*model);
    {
        std::lock_guard<std::recursive_mutex> g(model->Lock());
        model->RequestRunNow(*finished);
        ASSERT_TRUE(controller.StartJob(*finished));
    }
    controller.WaitForWorkers();
    ASSERT_TRUE(waitForPath(before + ".began") && waitForPath(before + ".child") && waitForPath(after + ".began") &&
                waitForPath(after + ".child"));
    const std::string finishedText = logText(*finished->Logs.front());
    EXPECT_FALSE(contains(finishedText, "was ended")) << "a run that was not stopped leaves its scripts running\n"
                                                      << finishedText;
    EXPECT_FALSE(contains(finishedText, "script file")) << finishedText;
    const pid_t scripts[] = {pidIn(before + ".began"), pidIn(after + ".began")};
    for (const pid_t pid : scripts) EXPECT_TRUE(exists("/proc/" + std::to_string(pid))) << "still running after the run";

    controller.SetProgress(&progress);
    {
        std::lock_guard<std::recursive_mutex> g(model->Lock());
        model->RequestRunNow(*stopped);
        ASSERT_TRUE(controller.StartJob(*stopped));
    }
    controller.Stop();

    for (const pid_t pid : scripts) EXPECT_TRUE(processGone(pid)) << pid;
    for (const std::string& path : {before, after}) {
        const pid_t child = pidIn(path + ".child");
        EXPECT_TRUE(endsSoon(child)) << path;
        ::kill(child, SIGKILL);
    }
    EXPECT_FALSE(anyProcessRuns(lateAfter));
    EXPECT_FALSE(anyProcessRuns(before));
    EXPECT_FALSE(anyProcessRuns(after));
    ASSERT_EQ(stopped->Logs.size(), 1u);
    const std::string stoppedText = logText(*stopped->Logs.front());
    EXPECT_TRUE(contains(stoppedText, "WARNING: The run was stopped, so its after script was ended: " + lateAfter + "\n"))
        << stoppedText;
}

TEST_F(EngineTest, BeforeAndAfterScriptsFollowTheirOptions) {
    const std::string folder = dir("scripts");
    const std::string good = writeScript(folder, "good.sh", "exit 0");
    const std::string bad = writeScript(folder, "bad.sh", "exit 1");
    const std::string slow = writeScript(folder, "slow.sh", "sleep 3");
    const std::string after = writeScript(folder, "after.sh", "touch \"ran-$$\"; touch ran");
    const char* beforeError = "ERROR: An error occured with the Before script file.\n";
    const char* afterError = "ERROR: An error occured with the After script file.\n";

    struct Case {
        const char* name;
        bool scripting;
        std::string before;
        bool skipAfterOnError;
        int wait;
        bool afterRuns;
        bool beforeFails;
    };
    const Case cases[] = {
        {"no before, option set", true, "", true, 30, true, false},
        {"before fails, option set", true, bad, true, 30, false, true},
        {"before fails, option not set", true, bad, false, 30, true, true},
        {"before succeeds", true, good, true, 30, true, false},
        {"before missing", true, folder + "/missing.sh", false, 30, true, true},
        {"before too slow", true, slow, true, 1, false, true},
        {"before not waited for", true, bad, true, 0, true, false},
        {"scripting off", false, bad, true, 30, false, false},
    };
    const std::string src = dir("src");
    for (const Case& c : cases) {
        ::unlink((folder + "/ran").c_str());
        JOB_t* job = addJob(c.name);
        addLocation(job, src, dir("dst"));
        job->SCRIPTING = c.scripting;
        job->SCRIPT_BEFORE = c.before;
        job->SCRIPT_AFTER = after;
        job->SCRIPT_RUNON_ERROR = c.skipAfterOnError;
        job->SCRIPT_RUN_HIDDEN = true;
        job->SCRIPT_WAIT_TIME = c.wait;
        LOG_t& log = run(job);
        const std::string text = logText(log);
        EXPECT_EQ(text.find(beforeError) != std::string::npos, c.beforeFails) << c.name;
        EXPECT_EQ(log.STATUS_LEVEL, c.beforeFails ? 2 : 0) << c.name;
        if (c.afterRuns) EXPECT_TRUE(waitForPath(folder + "/ran")) << c.name;
        else {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_FALSE(exists(folder + "/ran")) << c.name;
        }
        EXPECT_EQ(text.find(afterError), std::string::npos) << c.name;
    }

    JOB_t* missingAfter = addJob("after missing");
    addLocation(missingAfter, src, dir("dst"));
    missingAfter->SCRIPTING = true;
    missingAfter->SCRIPT_AFTER = folder + "/no-such-after.sh";
    EXPECT_NE(logText(run(missingAfter)).find(afterError), std::string::npos);
}
