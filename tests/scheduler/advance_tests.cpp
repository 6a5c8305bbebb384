/*
 * Checks scheduler::AdvanceNextRun against a catalogue in a fresh data folder, with time pinned by
 * ManualClock and ScopedClock and the local zone set to Europe/Berlin. daily stores a job and
 * keeps it in jobs. storedNext opens the catalogue again with a second QSQL, so it sees what was
 * written rather than the value in memory.
 */
#include <gtest/gtest.h>

#include "scheduler/advance.h"
#include "store/catalogue_path.h"
#include "tests/common/test_support.h"
#include "utility/clock.h"

using namespace testing_support;

namespace {

class Advance : public ::testing::Test {
protected:
    void SetUp() override {
        // localTime builds its values in this zone; TearDown sets the zone back to UTC.
        setTimeZone("Europe/Berlin");
        ::setenv("XDG_DATA_HOME", freshFolder("xdg-data").c_str(), 1);
        // Opened only after XDG_DATA_HOME is set, so each test gets its own catalogue.
        sql.OpenCatalogue(jobs);
    }
    void TearDown() override { setTimeZone("UTC"); }

    // Returns a reference to the heap object, which stays valid as jobs grows because the vector
    // holds unique_ptrs.
    JOB_t& daily(std::int64_t start, std::int64_t next) {
        auto job = std::make_unique<JOB_t>();
        job->NAME = "daily";
        job->RECURRENCE_PATTERN = RECUR_DAILY;
        job->RECURRENCE_BLOCK = "1,0,0,1,0,1";
        job->TIME_SCHEDULED = start;
        job->TIME_SCHEDULED_NEXT = next;
        EXPECT_TRUE(sql.StoreJob(*job));
        jobs.push_back(std::move(job));
        return *jobs.back();
    }
    // Returns -1 when the catalogue has no job with that AID.
    std::int64_t storedNext(const JOB_t& job) {
        JobList loaded;
        QSQL reader;
        reader.OpenCatalogue(loaded);
        for (auto& j : loaded)
            if (j->AID == job.AID) return j->TIME_SCHEDULED_NEXT;
        return -1;
    }

    JobList jobs;
    QSQL sql;
};

}  // namespace

// A run three seconds after the due time moves the next run to the following day at the same hour,
// both in memory and in the catalogue.
TEST_F(Advance, ADailyJobStartedOnTimeGetsTheNextDayStored) {
    utility::ManualClock clock(localTime(2026, 12, 13, 8, 0, 3));
    utility::ScopedClock use(clock);
    JOB_t& job = daily(localTime(2026, 12, 12, 8, 0), localTime(2026, 12, 13, 8, 0));
    scheduler::AdvanceNextRun(job, sql);
    EXPECT_EQ(job.TIME_SCHEDULED_NEXT, localTime(2026, 12, 14, 8, 0));
    EXPECT_EQ(storedNext(job), localTime(2026, 12, 14, 8, 0));
}

// The clock is still before the next run. The trigger aborts any update of JOB, and LastResult
// staying at 0 shows that no statement ran at all.
TEST_F(Advance, AnEarlyRunNowKeepsTheSameNextRunAndWritesNothing) {
    utility::ManualClock clock(localTime(2026, 12, 13, 10, 0));
    utility::ScopedClock use(clock);
    JOB_t& job = daily(localTime(2026, 12, 12, 20, 0), localTime(2026, 12, 13, 20, 0));
    sql.Exec("create trigger no_update before update on JOB begin select raise(abort, 'written'); end");
    sql.LastResult = 0;
    scheduler::AdvanceNextRun(job, sql);
    EXPECT_EQ(job.TIME_SCHEDULED_NEXT, localTime(2026, 12, 13, 20, 0));
    EXPECT_EQ(sql.LastResult, 0) << "no statement ran";
}

// The first call on an overdue job sets the next run back to its start, clears Overdue and stores
// nothing. The second call stores the first daily time after the clock.
TEST_F(Advance, AnOverdueJobFirstResetsToItsStartThenStoresTheNextRun) {
    utility::ManualClock clock(localTime(2026, 12, 13, 9, 0));
    utility::ScopedClock use(clock);
    JOB_t& job = daily(localTime(2026, 12, 1, 8, 0), localTime(2026, 12, 10, 8, 0));
    job.Overdue = true;
    scheduler::AdvanceNextRun(job, sql);
    EXPECT_EQ(job.TIME_SCHEDULED_NEXT, localTime(2026, 12, 1, 8, 0));
    EXPECT_FALSE(job.Overdue);
    EXPECT_EQ(storedNext(job), localTime(2026, 12, 10, 8, 0)) << "the first start stores nothing";
    scheduler::AdvanceNextRun(job, sql);
    EXPECT_EQ(job.TIME_SCHEDULED_NEXT, localTime(2026, 12, 14, 8, 0));
    EXPECT_EQ(storedNext(job), localTime(2026, 12, 14, 8, 0));
}

// A job with RECUR_NONE and block "0" keeps its start and stays enabled. Each block in the list
// must disable the job, keep its next run and store the disabled flag. loaded.back() is the job
// stored last.
TEST_F(Advance, OneTimeJobsKeepTheirStartAndUnusableBlocksDisableTheJob) {
    utility::ManualClock clock(localTime(2026, 12, 13, 9, 0));
    utility::ScopedClock use(clock);
    JOB_t& once = daily(localTime(2026, 12, 20, 8, 0), localTime(2026, 12, 20, 8, 0));
    once.RECURRENCE_PATTERN = RECUR_NONE;
    once.RECURRENCE_BLOCK = "0";
    scheduler::AdvanceNextRun(once, sql);
    EXPECT_EQ(once.TIME_SCHEDULED_NEXT, localTime(2026, 12, 20, 8, 0));
    EXPECT_FALSE(once.DISABLED);

    for (const char* block : {"1,0,0,1,0,0", "1,0,0,2,0,1,0,0,0,0,0,0,0", "1,0,0,9,0,1", "1,0,0,3,1,7,1,1", "garbage", "0"}) {
        JOB_t& bad = daily(localTime(2026, 12, 1, 8, 0), localTime(2026, 12, 1, 8, 0));
        bad.RECURRENCE_BLOCK = block;
        scheduler::AdvanceNextRun(bad, sql);
        EXPECT_TRUE(bad.DISABLED) << block;
        EXPECT_EQ(bad.TIME_SCHEDULED_NEXT, localTime(2026, 12, 1, 8, 0)) << block;
        JobList loaded;
        QSQL reader;
        reader.OpenCatalogue(loaded);
        EXPECT_TRUE(loaded.back()->DISABLED) << block;
    }
}
