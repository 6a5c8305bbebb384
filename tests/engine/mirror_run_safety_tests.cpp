// Mirrors that must not delete what is still needed, links other users plant, leftovers of
// killed runs and scripts that outlive a stop, each on a small real tree.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/file_handle.h"
#include "tests/engine/engine_fixture.h"
#include "utility/clock.h"

using namespace testing_support;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Gone, or a zombie waiting for a parent that is not ours to reap.
bool processEnded(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(file, stat)) return true;
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

// A signal to a process group is delivered to each member on its own schedule: a member may
// still be on its way out just after the kill, so it is given a bounded while to go.
bool processGone(pid_t pid) {
    for (int i = 0; i < 200; ++i) {
        if (processEnded(pid)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return processEnded(pid);
}

}  // namespace

// Two locations of one job share a target, or one's target lies inside the other's: neither
// location's mirror deletes what the other backs up, and a real orphan still goes.
TEST_F(EngineTest, AMirrorKeepsWhatOtherLocationsOfTheJobBackUp) {
    struct Case {
        const char* name;
        const char* secondTarget;  // below the shared folder
        bool secondMirrors;
    };
    const Case cases[] = {
        {"same target, both mirror", "", true},
        {"same target, one mirrors", "", false},
        {"second target inside the first", "/inner", true},
    };
    for (const Case& c : cases) {
        const std::string a = dir("a"), b = dir("b"), shared = dir("shared");
        for (const char* name : {"a1", "a2", "a3"}) writeFile(a + "/" + name, name);
        mkdirs(a + "/folderA");
        writeFile(a + "/folderA/deep", "deep");
        for (const char* name : {"b1", "b2", "b3"}) writeFile(b + "/" + name, name);
        mkdirs(b + "/folderB");
        writeFile(b + "/folderB/deep", "deep");
        const std::string second = shared + c.secondTarget;
        JOB_t* job = addJob(c.name);
        addLocation(job, a, shared, true);
        addLocation(job, b, second, c.secondMirrors);
        run(job);
        LOG_t& again = run(job);
        const std::string text = logText(again);
        EXPECT_FALSE(contains(text, "Delete:")) << c.name << "\n" << text;
        EXPECT_EQ(again.STATUS_LEVEL, 0) << c.name << "\n" << text;
        for (const char* name : {"/a1", "/a2", "/a3", "/folderA/deep"}) EXPECT_TRUE(exists(shared + name)) << c.name << name;
        for (const char* name : {"/b1", "/b2", "/b3", "/folderB/deep"}) EXPECT_TRUE(exists(second + name)) << c.name << name;

        // Gone from its source and from every other source of the job: an orphan.
        ::unlink((a + "/a3").c_str());
        const std::string third = logText(run(job));
        EXPECT_FALSE(exists(shared + "/a3")) << c.name;
        EXPECT_TRUE(contains(third, "Delete:\t" + shared + "/a3\n")) << c.name << "\n" << third;
        EXPECT_TRUE(exists(second + "/b3")) << c.name;
    }
}

// A renamed folder whose new copy fails: the old folder's backup is then the only one, and a
// mirror must not delete it. A stop during the copy keeps it the same way.
TEST_F(EngineTest, AMirrorDeletesNothingAfterACopyThatDidNotComplete) {
    const std::string src = dir("src"), dst = dir("dst");
    mkdirs(src + "/old");
    writeFile(src + "/old/report", "only copy");
    writeFile(src + "/other", "o");
    JOB_t* job = addJob("renamed");
    addLocation(job, src, dst, true);
    run(job);
    ASSERT_EQ(readFile(dst + "/old/report"), "only copy");
    ASSERT_EQ(::rename((src + "/old").c_str(), (src + "/new").c_str()), 0);
    // The copy into new/ fails (a write lost at its close, as a full disk or a dropped drive
    // reports it).
    platform::failWritingClosesForTesting(true);
    LOG_t& failed = run(job);
    platform::failWritingClosesForTesting(false);
    const std::string text = logText(failed);
    EXPECT_EQ(readFile(dst + "/old/report"), "only copy") << text;
    EXPECT_FALSE(contains(text, "Delete:")) << text;
    EXPECT_TRUE(contains(text, "WARNING: Some files could not be copied, nothing is deleted from the target folder: " +
                                   dst + "/\n"))
        << text;
    EXPECT_EQ(failed.STATUS_LEVEL, 2);

    // Once the copy completes, the old folder goes.
    const std::string whole = logText(run(job));
    EXPECT_EQ(readFile(dst + "/new/report"), "only copy");
    EXPECT_FALSE(exists(dst + "/old")) << whole;

    // Stopped during the copy pass.
    writeFile(dst + "/orphan", "o");
    writeFile(src + "/late", "l");
    engine_test::StopAfter stop(model.get(), job, 1);
    model->SetJobState(*job, STARTING);
    engine::RunJob(*model, *job, &stop);
    const std::string stopped = logText(*job->Logs.front());
    EXPECT_TRUE(exists(dst + "/orphan")) << stopped;
    EXPECT_TRUE(contains(stopped, "WARNING: The run was stopped before the copy completed, nothing is deleted from the "
                                  "target folder: " +
                                      dst + "/\n"))
        << stopped;
}

// A link in the target's own path is followed only when it belongs to the running user or
// root: another user of a shared folder cannot point the backup, and its mirror, at a private
// folder.
TEST_F(EngineTest, ALinkOfAnotherUserInTheTargetsPathSkipsTheLocation) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
    struct Case {
        const char* name;
        bool atParent;  // the link stands for a folder above the target, not the target itself
        uid_t owner;
        bool followed;
    };
    const Case cases[] = {
        {"the target, another user's link", false, 65534, false},
        {"a parent, another user's link", true, 65534, false},
        {"the target, root's link", false, 0, true},
    };
    for (const Case& c : cases) {
        const std::string src = dir("src"), share = dir("share"), privateFolder = dir("private");
        ::chmod(share.c_str(), 0777);
        writeFile(src + "/notes", "n");
        writeFile(privateFolder + "/thesis.txt", "years of work");
        std::string link, target;
        if (c.atParent) {
            mkdirs(privateFolder + "/backup");
            link = share + "/team";
            target = link + "/backup";
        } else {
            link = share + "/backup";
            target = link;
        }
        ASSERT_EQ(::symlink(privateFolder.c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), c.owner, c.owner), 0);
        JOB_t* job = addJob(c.name);
        addLocation(job, src, target, true);
        LOG_t& log = run(job);
        const std::string text = logText(log);
        // Not followed, the private folder is untouched; followed (root's link), its folder is the
        // chosen target, and the mirror treats it as one.
        if (!c.followed) EXPECT_EQ(readFile(privateFolder + "/thesis.txt"), "years of work") << c.name << "\n" << text;
        EXPECT_EQ(exists(privateFolder + "/thesis.txt"), !c.followed) << c.name << "\n" << text;
        EXPECT_EQ(exists(target + "/notes"), c.followed) << c.name << "\n" << text;
        const std::string entry =
            "ERROR: A link owned by another user stands in the target folder's path, the location is skipped: " + link +
            "\n";
        EXPECT_EQ(contains(text, entry), !c.followed) << c.name << "\n" << text;
        EXPECT_EQ(log.STATUS_LEVEL, c.followed ? 0 : 2) << c.name;
    }
}

// A link in the source is followed only when its owner is the running user, root, or the owner
// of what it leads to: nobody can make root's backup carry a file that user could not read.
TEST_F(EngineTest, ALinkOfAnotherUserInTheSourceIsFollowedOnlyToItsOwnFiles) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
    struct Case {
        const char* name;
        uid_t linkOwner;
        uid_t fileOwner;
        bool toFolder;
        bool followed;
    };
    const Case cases[] = {
        {"another user's link to root's secret", 65534, 0, false, false},
        {"another user's link to root's folder", 65534, 0, true, false},
        {"another user's link to that user's file", 65534, 65534, false, true},
        {"root's link to root's file", 0, 0, false, true},
    };
    for (const Case& c : cases) {
        const std::string src = dir("src"), dst = dir("dst"), elsewhere = dir("elsewhere");
        writeFile(src + "/plain", "p");
        std::string destination = elsewhere + "/secret";
        if (c.toFolder) {
            mkdirs(destination);
            ::chmod(destination.c_str(), 0700);
            writeFile(destination + "/inside", "private");
        } else {
            writeFile(destination, "private");
            ::chmod(destination.c_str(), 0600);
        }
        ASSERT_EQ(::chown(destination.c_str(), c.fileOwner, c.fileOwner), 0);
        ASSERT_EQ(::symlink(destination.c_str(), (src + "/planted").c_str()), 0);
        ASSERT_EQ(::lchown((src + "/planted").c_str(), c.linkOwner, c.linkOwner), 0);
        JOB_t* job = addJob(c.name);
        addLocation(job, src, dst, true);
        LOG_t& log = run(job);
        const std::string text = logText(log);
        EXPECT_TRUE(exists(dst + "/plain")) << c.name;
        EXPECT_EQ(exists(dst + "/planted"), c.followed) << c.name << "\n" << text;
        EXPECT_EQ(contains(text, "WARNING: Skipped a link owned by another user: " + src + "/planted\n"), !c.followed)
            << c.name << "\n" << text;
        EXPECT_EQ(log.STATUS_LEVEL, c.followed ? 0 : 1) << c.name << "\n" << text;
    }
}

// Temporary files of killed runs are removed from the folders a run visits, mirror or not;
// one another copy still holds, and a backup whose source name looks like one, stay.
TEST_F(EngineTest, ARunRemovesTemporaryFilesThatEarlierRunsLeftBehind) {
    const std::string src = dir("src"), dst = dir("dst");
    mkdirs(src + "/sub");
    writeFile(src + "/sub/file", "f");
    writeFile(src + "/kept.0123456789ab.tmp_2011.tmp", "a source file of that form");
    JOB_t* job = addJob("leftovers");
    addLocation(job, src, dst);
    run(job);
    const std::string leftover = "file.00000000002a.tmp_2011.tmp", held = "file.00000000002b.tmp_2011.tmp";
    writeFile(dst + "/sub/" + leftover, "half a copy");
    writeFile(dst + "/" + leftover, "half a copy");
    writeFile(dst + "/" + held, "another copy writes here");
    const int holder = ::open((dst + "/" + held).c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    // Files made before the run began; the test cannot set their change times back, so the
    // run begins a little later on its clock.
    utility::ManualClock clock(utility::sharedUtility().now() + 60);
    utility::ScopedClock use(clock);
    LOG_t& log = run(job);
    const std::string text = logText(log);
    EXPECT_FALSE(exists(dst + "/sub/" + leftover)) << text;
    EXPECT_FALSE(exists(dst + "/" + leftover)) << text;
    EXPECT_TRUE(contains(text, "Delete:\t" + dst + "/sub/" + leftover + "\n")) << text;
    EXPECT_TRUE(exists(dst + "/" + held));
    EXPECT_EQ(readFile(dst + "/kept.0123456789ab.tmp_2011.tmp"), "a source file of that form");
    EXPECT_EQ(log.STATUS_LEVEL, 0) << text;
    ::close(holder);
}

// A stop ends a before script that still runs, with whatever it started: asked first, killed
// when it will not end.
TEST_F(EngineTest, AStopEndsTheBeforeScriptAndWhatItStarted) {
    struct Case {
        const char* name;
        const char* body;
        const char* entry;
    };
    const Case cases[] = {
        {"ends when asked", "sleep 300 &\necho $! > child\necho $$ > began\nwait",
         "WARNING: The run was stopped, so its before script was ended: "},
        {"ignores the request", "trap '' TERM\nsleep 300 &\necho $! > child\necho $$ > began\nwait\nwait",
         "WARNING: The run was stopped, so its before script was ended; it was still running 5 seconds later and was "
         "killed: "},
    };
    for (const Case& c : cases) {
        const std::string folder = dir("scripts");
        const std::string path = writeScript(folder, "hang.sh", c.body);
        JOB_t* job = addJob(c.name);
        addLocation(job, dir("src"), dir("dst"));
        job->SCRIPTING = true;
        job->SCRIPT_BEFORE = path;
        job->SCRIPT_WAIT_TIME = 3600;
        std::thread stopper([&] {
            if (waitForPath(folder + "/began") && waitForPath(folder + "/child")) model->SetJobState(*job, STOPPING);
        });
        LOG_t& log = run(job);
        stopper.join();
        const std::string text = logText(log);
        EXPECT_TRUE(contains(text, std::string(c.entry) + path + "\n")) << c.name << "\n" << text;
        EXPECT_FALSE(contains(text, "Before script")) << "a stop is no script failure";
        const pid_t scriptPid = std::stoi(readFile(folder + "/began"));
        const pid_t childPid = std::stoi(readFile(folder + "/child"));
        EXPECT_TRUE(processGone(scriptPid)) << c.name;
        EXPECT_TRUE(processGone(childPid)) << c.name;
        if (!processGone(childPid)) ::kill(childPid, SIGKILL);
    }
}
