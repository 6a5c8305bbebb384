#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "tests/engine/engine_fixture.h"

using namespace testing_support;

namespace {

std::string script(const std::string& folder, const std::string& name, const std::string& body) {
    const std::string path = folder + "/" + name;
    writeFile(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

bool waitFor(const std::string& path) {
    for (int i = 0; i < 300 && !exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return exists(path);
}

}  // namespace

TEST_F(EngineTest, BeforeAndAfterScriptsFollowTheirOptions) {
    const std::string folder = dir("scripts");
    const std::string good = script(folder, "good.sh", "exit 0");
    const std::string bad = script(folder, "bad.sh", "exit 1");
    const std::string slow = script(folder, "slow.sh", "sleep 3");
    const std::string after = script(folder, "after.sh", "touch \"ran-$$\"; touch ran");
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
        if (c.afterRuns) EXPECT_TRUE(waitFor(folder + "/ran")) << c.name;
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
