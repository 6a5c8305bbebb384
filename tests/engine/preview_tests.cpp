// Dry runs share the run's walk and decisions; the guard against mass deletion; the mirror
// target check of the editors and add-job.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "engine/controller.h"
#include "engine/mirror_target_check.h"
#include "engine/preview.h"
#include "engine/sync_pass.h"
#include "tests/engine/engine_fixture.h"

using namespace testing_support;

namespace {

// Returns every line of text that starts with prefix, sorted, so that lists built in a different
// order can be compared for equality.
std::vector<std::string> lines(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        // rfind at position 0 matches only at the start, making this a prefix test.
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
        // Skips the newline; when the last line has no newline, end is text.size(), so start
        // passes the end and the loop stops.
        start = end + 1;
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

// The dry run's lists are exactly the entries the run then logs, over a tree with every kind
// of change the passes decide on.
TEST_F(EngineTest, ADryRunListsExactlyWhatTheRunThenDoes) {
    const std::string src = dir("src"), dst = dir("dst"), other = dir("other"), dst2 = dir("dst2");
    mkdirs(src + "/sub");
    writeFile(src + "/sub/same.txt", "same");
    writeFile(src + "/changed.txt", "v1");
    writeFile(src + "/excluded.txt", "x");
    writeFile(other + "/o.txt", "o");
    JOB_t* job = addJob("mirror");
    // Only the first location mirrors (deletes extras in its target); the second only copies.
    LOCATION_t* first = addLocation(job, src, dst, true);
    exclude(first, src + "/excluded.txt");
    addLocation(job, other, dst2, false);
    // The first run sets the baseline that the changes below are measured against.
    run(job);
    writeFile(src + "/changed.txt", "version two");
    writeFile(src + "/sub/new.txt", "n");
    ::unlink((src + "/sub/same.txt").c_str());
    mkdirs(dst + "/orphan");
    writeFile(dst + "/orphan/inside", "12345");
    writeFile(dst + "/stray.txt", "s");
    writeFile(dst2 + "/not-mirrored.txt", "kept");
    writeFile(other + "/o2.txt", "oo");

    // The preview works on a draft copy, so the live job's logs and state stay untouched.
    std::unique_ptr<JOB_t> copy = model->jobDraft(job->AID);
    ASSERT_TRUE(copy);
    const engine::PreviewOutcome outcome = engine::PreviewJob(*copy, false);
    EXPECT_EQ(outcome.statusLevel, 0);
    EXPECT_EQ(outcome.anomalies, "");
    EXPECT_EQ(outcome.found.deletedItems, 4u);  // stray, orphan with its file, sub/same.txt
    EXPECT_EQ(job->Logs.size(), 1u) << "no log filed";

    const LOG_t& log = run(job);
    const std::string text = logText(log);
    std::vector<std::string> copied, deleted;
    for (const auto& c : outcome.found.copies) {
        copied.push_back("Copied:\t" + c.sourcePath);
        // changed.txt was already copied once, so it is the one copy not marked new.
        EXPECT_EQ(c.isNew, c.sourcePath != src + "/changed.txt") << c.sourcePath;
    }
    for (const auto& d : outcome.found.deletions) deleted.push_back("Delete:\t" + d.targetPath);
    std::sort(copied.begin(), copied.end());
    std::sort(deleted.begin(), deleted.end());
    // The slash after the tab selects per-file entries, because each sourcePath starts with "/".
    EXPECT_EQ(copied, lines(text, "Copied:\t/"));  // not the summary line
    EXPECT_EQ(deleted, lines(text, "Delete:\t"));
    // The three copies are changed.txt, sub/new.txt and other/o2.txt.
    EXPECT_EQ(copied.size(), 3u);
    // There are three Delete entries but four deleted items, because removing the orphan folder
    // also takes its file.
    EXPECT_EQ(deleted.size(), 3u);
    EXPECT_EQ(outcome.filesSeen, log.Files);
    EXPECT_EQ(outcome.found.copyBytes, log.Bytes);
    // This file survives because the second location does not mirror.
    EXPECT_TRUE(exists(dst2 + "/not-mirrored.txt"));
}

TEST_F(EngineTest, ADryRunCanBeCancelledAndLeavesTheJobAlone) {
    const std::string src = dir("src"), dst = dir("dst");
    for (int i = 0; i < 20; ++i) writeFile(src + "/f" + std::to_string(i), "f");
    JOB_t* job = addJob("cancelled");
    addLocation(job, src, dst, true);
    // Kept so the test can show that the cancelled preview did not advance the schedule.
    const std::int64_t next = job->TIME_SCHEDULED_NEXT;
    // The flag is already set, so the preview stops before it records any copy.
    std::atomic<bool> cancel{true};
    engine::PreviewCounters counters;
    const engine::PreviewOutcome outcome = engine::PreviewJob(*model->jobDraft(job->AID), false, &counters, &cancel);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_TRUE(outcome.found.copies.empty());
    EXPECT_EQ(job->State, IDLE);
    EXPECT_EQ(job->TIME_SCHEDULED_NEXT, next);
    EXPECT_TRUE(job->Logs.empty());
    EXPECT_TRUE(listFolder(dst).empty());

    cancel = false;
    const engine::PreviewOutcome whole = engine::PreviewJob(*model->jobDraft(job->AID), false, &counters, &cancel);
    EXPECT_FALSE(whole.cancelled);
    EXPECT_EQ(counters.copies.load(), 20u);
    // There are twenty files of one byte each, so both copies and copyBytes are 20.
    EXPECT_EQ(counters.copyBytes.load(), 20u);
    EXPECT_GE(counters.filesSeen.load(), 20u);
}

// A job with no locations still runs, with status level 1 and the no-locations entry in its log;
// the preview reports the same level.
TEST_F(EngineTest, AJobWithoutLocationsRunsWithAWarning) {
    JOB_t* job = addJob("empty");
    const LOG_t& log = run(job);
    EXPECT_EQ(log.STATUS_LEVEL, 1);
    EXPECT_NE(logText(log).find(std::string(engine::kNoLocationsEntry) + "\n"), std::string::npos);
    EXPECT_EQ(engine::PreviewJob(*model->jobDraft(job->AID), false).statusLevel, 1);
}

// The mirror would remove the gone folder plus its 55 files, 56 items in all, so the guard holds
// the deletion back and the run ends at level 1.
TEST_F(EngineTest, TheGuardHoldsBackMassDeletionAndTheRunLogSaysHowMany) {
    const std::string src = dir("src"), dst = dir("dst");
    writeFile(src + "/kept", "k");
    mkdirs(dst + "/gone");
    for (int i = 0; i < 55; ++i) writeFile(dst + "/gone/f" + std::to_string(i), "f");
    JOB_t* job = addJob("guarded");
    addLocation(job, src, dst, true);
    const LOG_t& held = run(job);
    EXPECT_EQ(held.STATUS_LEVEL, 1);
    EXPECT_TRUE(exists(dst + "/gone/f54"));
    const std::string text = logText(held);
    // One folder, but the 56 items it takes with it are what counts.
    EXPECT_NE(text.find(std::string(engine::kMassDeletionEntry) + "56 of 57 backed-up items and deleted none"),
              std::string::npos)
        << text;
    // The model remembers the held-back count per job until a run lets the deletion through.
    EXPECT_EQ(model->HeldBackDeletions(job->AID), 56u);

    model->SetJobState(*job, STARTING);
    // With its last argument true, this run passes the guard: the folder goes, the run finishes at
    // level 0 and the held count resets.
    engine::RunJob(*model, *job, nullptr, true);
    EXPECT_FALSE(exists(dst + "/gone"));
    EXPECT_EQ(job->Logs.front()->STATUS_LEVEL, 0);
    EXPECT_EQ(model->HeldBackDeletions(job->AID), 0u);
}

TEST_F(EngineTest, OnlyTheUsersOwnRunNowRequestPassesTheGuard) {
    JOB_t* job = addJob("scheduled");
    engine::Controller controller;
    controller.Attach(*model);
    {
        // A request that allowed deletions, cancelled before it started, leaves nothing behind.
        std::lock_guard<std::recursive_mutex> g(model->Lock());
        // The second argument records a one-time permission to delete on the job.
        model->RequestRunNow(*job, true);
        EXPECT_TRUE(job->AllowDeletionsOnce);
        model->SetJobState(*job, STOPPING);  // cancels the queued run
        // Cleared by hand so the controller does not treat the job as a user request.
        job->RunNowRequested = 0;
        EXPECT_EQ(job->State, IDLE);
        // The schedule starts it: not the user's request, so no pass.
        EXPECT_TRUE(controller.StartJob(*job));
        // A start from the controller clears the one-time permission rather than using it.
        EXPECT_FALSE(job->AllowDeletionsOnce);
    }
    // Waits for the started worker so the test does not end while it is still running.
    controller.WaitForWorkers();
}

TEST_F(EngineTest, MirrorTargetsThatWouldWipeOtherFoldersAreRefused) {
    const std::string home = dir("home"), holder = dir("holder");
    mkdirs(holder + "/data");
    // Gives the home folder a second path, which the check must resolve to refuse it.
    ASSERT_EQ(::symlink(home.c_str(), (holder + "/home-link").c_str()), 0);
    struct Case {
        std::string target, structure;
        bool mirror;
        std::string refusal;
    };
    const Case cases[] = {
        {home, "", true, "your home folder"},
        {holder + "/home-link", "", true, "your home folder"},  // another name for it
        {"/", "", true, "\"/\""},
        {holder, "", true, "hold the source folder"},
        {holder, "data", true, "hold the source folder"},
        {home, "", false, ""},  // without mirror nothing is deleted
        {home, "Backup/", true, ""},
    };
    for (const Case& c : cases) {
        LOCATION_t location;
        location.SOURCE = holder + "/data/";
        // A trailing slash is added to every target except root, which would otherwise become
        // "//".
        location.TARGET = c.target == "/" ? "/" : c.target + "/";
        location.TARGET_STRUCTURE = c.structure;
        location.REMOVE_TARGETS = c.mirror;
        const engine::MirrorTargetCheck check = engine::CheckMirrorTarget(location, home);
        // An empty refusal means the location is accepted.
        if (c.refusal.empty())
            EXPECT_EQ(check.refusal, "") << c.target << c.structure;
        else
            EXPECT_NE(check.refusal.find(c.refusal), std::string::npos) << c.target << c.structure << ": " << check.refusal;
    }
}

TEST_F(EngineTest, ItemsTheMirrorWouldDeleteAtOnceAreCountedAndNamed) {
    const std::string src = dir("src"), dst = dir("dst");
    writeFile(src + "/shared", "s");
    writeFile(dst + "/shared", "old");
    writeFile(dst + "/.bashrc", "rc");
    mkdirs(dst + "/Documents");
    writeFile(dst + "/excluded", "e");
    // A leftover temporary file is not counted among the extra items.
    writeFile(dst + "/x.000000000001.tmp_2011.tmp", "leftover");
    LOCATION_t location;
    location.SOURCE = src + "/";
    location.TARGET = dst + "/";
    location.REMOVE_TARGETS = true;
    auto exclusion = std::make_unique<EXCLUSION_t>();
    exclusion->VALUE = dst + "/excluded";
    location.Exclusions.push_back(std::move(exclusion));
    const engine::MirrorTargetCheck check = engine::CheckMirrorTarget(location, "");
    EXPECT_EQ(check.refusal, "");
    // Only .bashrc and Documents count as extra: shared also exists in the source, and excluded is
    // covered by an exclusion.
    EXPECT_EQ(check.extraCount, 2u);
    EXPECT_EQ(check.extraNames, (std::vector<std::string>{".bashrc", "Documents"}));
    EXPECT_EQ(engine::ExtraItemsWarning(location, check),
              "The target folder " + dst + "/ already holds 2 items that the source does not have (.bashrc, Documents). "
              "The mirror will delete them at the next run.");
    location.REMOVE_TARGETS = false;
    // Without mirroring nothing would be deleted, so nothing is counted.
    EXPECT_EQ(engine::CheckMirrorTarget(location, "").extraCount, 0u);
}
