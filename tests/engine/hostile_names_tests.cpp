#include <sys/stat.h>
#include <unistd.h>

#include "tests/engine/engine_fixture.h"
#include "utility/clock.h"

using namespace testing_support;

TEST_F(EngineTest, NamesWithControlCharactersCannotForgeLinesOfTheRunLog) {
    const mode_t previousMask = ::umask(022);
    const std::string src = dir("src"), dst = dir("dst");
    // Each name tries to start a line of its own: a forged section, a forged ERROR entry, a
    // terminal escape, a C1 control, a tab.
    const std::string names[] = {"a\n[Summary]\nFiles:\t0", "b\r\nERROR: forged", "c\x1b]0;title\x07", "d\xc2\x9b" "2J",
                                 "e\tf\x7f", "g\\x0Ah"};
    for (const std::string& name : names) writeFile(src + "/" + name, "x");
    JOB_t* job = addJob("job\n[Anomaly]\nERROR: forged by the job's name");
    addLocation(job, src, dst);

    LOG_t& log = run(job);
    const std::string text = logText(log);
    EXPECT_EQ(log.STATUS_LEVEL, 0) << text;
    EXPECT_NE(text.find("\n[Job]\njob\\x0a[Anomaly]\\x0aERROR: forged by the job's name\n"), std::string::npos) << text;
    const std::string escaped[] = {"a\\x0a[Summary]\\x0aFiles:\\x090", "b\\x0d\\x0aERROR: forged", "c\\x1b]0;title\\x07",
                                   "d\\xc2\\x9b2J", "e\\x09f\\x7f", "g\\\\x0Ah"};
    for (const std::string& name : escaped)
        EXPECT_NE(text.find("Copied:\t" + src + "/" + name + "\n"), std::string::npos) << name << "\n" << text;
    // Every line is one of the log's own: no section twice, no ERROR line, no control byte but
    // the line feeds and the tabs the log itself writes.
    EXPECT_EQ(text.find("\n[Summary]"), text.rfind("\n[Summary]"));
    EXPECT_EQ(text.find("\nERROR"), std::string::npos);
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        EXPECT_FALSE((u < 0x20 && c != '\n' && c != '\t') || u == 0x7f) << static_cast<int>(u);
    }
    // The log names the user's files: it is the owner's alone, whatever the umask.
    struct stat info {};
    ASSERT_EQ(::stat(model->RunLogPath(log).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ::umask(previousMask);
}

TEST_F(EngineTest, AStoredRelativeScriptPathIsAnErrorEntryAndNeverRun) {
    const std::string folder = dir("scripts");
    ::mkdir((folder + "/sub").c_str(), 0755);
    writeFile(folder + "/sub/x.sh", "#!/bin/sh\ntouch \"$0.ran\"\n");
    ::chmod((folder + "/sub/x.sh").c_str(), 0755);
    // Where a relative path would be looked for: the current folder.
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(folder.c_str()), 0);
    struct Case {
        const char* name;
        bool before;
        const char* entry;
    };
    const Case cases[] = {
        {"before", true, "ERROR: The Before script is not a full path and was not run: sub/x.sh\n"},
        {"after", false, "ERROR: The After script is not a full path and was not run: sub/x.sh\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JOB_t* job = addJob(c.name);
        addLocation(job, dir("src"), dir("dst"));
        job->SCRIPTING = true;
        (c.before ? job->SCRIPT_BEFORE : job->SCRIPT_AFTER) = "sub/x.sh";
        LOG_t& log = run(job);
        EXPECT_EQ(log.STATUS_LEVEL, 2);
        EXPECT_NE(logText(log).find(c.entry), std::string::npos) << logText(log);
        EXPECT_FALSE(exists(folder + "/sub/x.sh.ran"));
        EXPECT_FALSE(exists(folder + "/sub/sub/x.sh.ran"));
    }
    ASSERT_EQ(::chdir(cwd), 0);
}
