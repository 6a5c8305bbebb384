// The run log of the streamed pass, which walks source and target folder by folder side by
// side, against the log of the reference pass, which records the whole source tree, copies,
// and walks the target again for the mirror: byte for byte the same, on a tree with mirror
// deletions, folders that cannot be listed, links on both sides, exclusions and failed copies.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "engine/run_job.h"
#include "tests/engine/engine_fixture.h"

using namespace testing_support;

namespace {

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
}

// The log with the fixture's folders named by their role and the run's times left out.
std::string masked(std::string text, const std::vector<std::pair<std::string, std::string>>& roots) {
    for (const auto& [path, token] : roots) replaceAll(text, path, token);
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line)) {
        for (const char* timed : {"Started:\t", "Finished:\t", "Elapsed:\t"})
            if (line.rfind(timed, 0) == 0) line = std::string(timed) + "#";
        out += line + "\n";
    }
    return out;
}

// Each section's lines in order of their text: what a log holds, whatever order the file
// system lists names in.
std::string linesBySection(const std::string& text) {
    std::istringstream in(text);
    std::string line, out;
    std::vector<std::string> section;
    const auto flush = [&] {
        std::sort(section.begin(), section.end());
        for (const std::string& l : section) out += l + "\n";
        section.clear();
    };
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '[') {
            flush();
            out += line + "\n";
        } else if (!line.empty()) {
            section.push_back(line);
        }
    }
    flush();
    return out;
}

void chmodTree(const std::string& path, mode_t folders) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    ::chmod(path.c_str(), folders);
    for (const std::string& name : listFolder(path)) chmodTree(path + "/" + name, folders);
}

// What the tree's second run logged (as another user, so that folders can be closed to it).
const char* const kExpectedLines = R"(
[Job]
order
[Time]
Elapsed:	#
Finished:	#
Started:	#
[Summary]
Bytes:	0  ~  0
Copied:	0
Files:	11
[Anomaly]
ERROR: Unable to open directory: <dst-a>/docs/sealed/
ERROR: Unable to open directory: <src-b>/p2/locked/
ERROR: Unable to open directory: <src-b>/p4/locked/
ERROR: Unable to open directory: <src-c>/closed/
WARNING: The target does not keep permissions, its copies may be readable by other users: <dst-a>/
WARNING: The target does not keep permissions, its copies may be readable by other users: <dst-b>/
WARNING: Unable to open file: <src-b>/p1/bad
WARNING: Unable to open file: <src-b>/p3/bad
[File Copy]
[File Sync]
Delete:	<dst-a>/deadlink
Delete:	<dst-a>/docs/b
Delete:	<dst-a>/excluded/e2
Delete:	<dst-a>/oldfolder
Delete:	<dst-a>/orphan.txt
)";

class WalkLogOrderTest : public EngineTest {
protected:
    // Builds the fixture under its own folders, runs it twice (the second run as another user)
    // and returns the second run's log with the folders named by role.
    std::string runFixture(bool reference) {
        const std::string srcA = dir("src-a"), dstA = dir("dst-a"), outside = dir("outside");
        const std::string srcB = dir("src-b"), dstB = dir("dst-b"), srcC = dir("src-c"), dstC = dir("dst-c");
        writeFile(srcA + "/keep.txt", "keep");
        mkdirs(srcA + "/docs");
        writeFile(srcA + "/docs/a", "a");
        writeFile(srcA + "/docs/b", "b");
        mkdirs(srcA + "/docs/sub");
        writeFile(srcA + "/docs/sub/c", "c");
        mkdirs(srcA + "/excluded");
        writeFile(srcA + "/excluded/e1", "e1");
        writeFile(outside + "/x", "outside");
        EXPECT_EQ(::symlink(outside.c_str(), (srcA + "/linked").c_str()), 0);
        for (const char* p : {"/p1", "/p2", "/p3", "/p4"}) {
            mkdirs(srcB + p);
            writeFile(srcB + p + "/fine", "fine");
        }
        for (const char* p : {"/p1", "/p3"}) writeFile(srcB + p + "/bad", "unreadable");
        for (const char* p : {"/p2", "/p4"}) {
            mkdirs(srcB + p + "/locked");
            writeFile(srcB + p + "/locked/inside", "inside");
        }
        mkdirs(srcC + "/closed");
        writeFile(srcC + "/closed/inside", "inside");
        writeFile(srcC + "/open", "open");

        JOB_t* job = addJob("order");
        LOCATION_t* a = addLocation(job, srcA, dstA, true);
        exclude(a, srcA + "/excluded");
        addLocation(job, srcB, dstB);
        addLocation(job, srcC, dstC, true);
        engine::setWholeTreeWalkForTesting(reference);
        run(job);

        // Orphans of every kind in the mirrored target, and what the other user cannot read.
        ::unlink((srcA + "/docs/b").c_str());
        writeFile(dstA + "/orphan.txt", "orphan");
        mkdirs(dstA + "/oldfolder");
        writeFile(dstA + "/oldfolder/f1", "1");
        writeFile(dstA + "/oldfolder/f2", "2");
        mkdirs(dstA + "/oldfolder/inner");
        writeFile(dstA + "/oldfolder/inner/f3", "3");
        EXPECT_EQ(::symlink("/nowhere", (dstA + "/deadlink").c_str()), 0);
        mkdirs(dstA + "/excluded");
        writeFile(dstA + "/excluded/e1", "e1");
        writeFile(dstA + "/excluded/e2", "e2");
        for (const std::string& target : {dstA, dstB, dstC}) chmodTree(target, 0777);
        mkdirs(dstA + "/docs/sealed");
        writeFile(dstA + "/docs/sealed/s", "s");
        ::chmod((dstA + "/docs/sealed").c_str(), 0000);
        // Changed since their backup, so the copy tries them: their warnings come from the copy,
        // the locked folders' errors from the walk.
        for (const char* p : {"/p1/bad", "/p3/bad"}) writeFile(srcB + p, "changed and unreadable");
        for (const char* p : {"/p1/bad", "/p3/bad", "/p2/locked", "/p4/locked"}) ::chmod((srcB + p).c_str(), 0000);
        ::chmod((srcC + "/closed").c_str(), 0000);

        const std::string out = dir("out");
        ::chmod(out.c_str(), 0777);
        openCatalogueToEveryone();
        ::chmod((store::strandkeepDataFolder() + "Logs").c_str(), 0777);
        const int result = runUnprivileged([&] {
            model->SetJobState(*job, STARTING);
            engine::RunJob(*model, *job);
            writeFile(out + "/log", logText(*job->Logs.front()));
            return 0;
        });
        engine::setWholeTreeWalkForTesting(false);
        ::chmod((dstA + "/docs/sealed").c_str(), 0700);
        if (result < 0) return std::string();
        return masked(readFile(out + "/log"), {{srcA, "<src-a>"}, {dstA, "<dst-a>"}, {srcB, "<src-b>"},
                                               {dstB, "<dst-b>"}, {srcC, "<src-c>"}, {dstC, "<dst-c>"}});
    }
};

}  // namespace

TEST_F(WalkLogOrderTest, TheStreamedPassLogsExactlyWhatTheReferencePassLogs) {
    const std::string reference = runFixture(true);
    if (reference.empty()) GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_EQ(linesBySection(reference), std::string(kExpectedLines).substr(1)) << reference;
    const std::string streamed = runFixture(false);
    EXPECT_EQ(streamed, reference);
}
