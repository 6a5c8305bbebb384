/*
 * Pushes every recurrence rule and the whole scheduling loop to the edges of the 64-bit time
 * range. The parameterized suite calls each entry of kRules with starts and nows far outside the
 * usable years and expects the kUnschedulable refusal. It then calls each rule with pairs inside
 * the scheduler's bounds and expects either a refusal or an answer after now and no later than
 * kLatestSchedulable. The second test stores jobs holding such times, runs three controller cycles
 * on a manual clock, and checks that each bad job is reported once and never runs on its schedule,
 * but still runs when asked by hand.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "engine/controller.h"
#include "engine/model.h"
#include "scheduler/advance.h"
#include "scheduler/time_functions.h"
#include "tests/common/test_support.h"
#include "utility/clock.h"

using namespace testing_support;
using scheduler::TimeFunctions;
using scheduler::kUnschedulable;

namespace {

const std::int64_t kNow = 1797011460;  // Fri 12/11/2026 05:51 PM UTC

// Every rule, with arguments an editor may store.
const std::pair<const char*, std::function<std::int64_t(std::int64_t, std::int64_t)>> kRules[] = {
    {"daily", [](std::int64_t s, std::int64_t n) { return TimeFunctions().NextDaily(s, 1, n); }},
    {"daily, longest interval", [](std::int64_t s, std::int64_t n) { return TimeFunctions().NextDaily(s, 1000000, n); }},
    {"weekly", [](std::int64_t s, std::int64_t n) { return TimeFunctions().NextWeekly(s, 3, {1, 0, 0, 0, 0, 0, 1}, n); }},
    {"monthly day", [](std::int64_t s, std::int64_t n) { return TimeFunctions().NextMonthlyDay(s, 1, 31, n); }},
    {"monthly nth", [](std::int64_t s, std::int64_t n) { return TimeFunctions().NextMonthlyNth(s, 5, 4, 2, n); }},
    {"monthly nth of now's month", [](std::int64_t s, std::int64_t n) { return TimeFunctions().NextMonthlyNth(s, 1, 1, 4, n); }},
    {"yearly day", [](std::int64_t s, std::int64_t n) { return TimeFunctions().NextYearlyDay(s, 2, 29, n); }},
    {"yearly nth", [](std::int64_t s, std::int64_t n) { return TimeFunctions().NextYearlyNth(s, 4, 1, 12, n); }},
};

}  // namespace

// Each instance sets the process time zone from its parameter and restores UTC afterwards, so
// later tests that assume UTC are not affected.
class ExtremeTimes : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { setTimeZone(GetParam()); }
    void TearDown() override { setTimeZone("UTC"); }
};

TEST_P(ExtremeTimes, EveryRuleAnswersOrRefusesAtOnceForAnyStartAndNow) {
    // Starts and nows a crafted catalogue or a wrong clock may hold; none may loop or overflow.
    const std::int64_t unusable[] = {INT64_MIN, INT64_MIN + 1, -70000000000000000LL, -62135596800LL - 1,
                                     253402300800LL, 70000000000000000LL, INT64_MAX - 1, INT64_MAX};
    // Each extreme value is tried once as the start, paired with kNow, and once as now, paired
    // with a start one day before kNow, so the extreme value is the only thing that can cause the
    // refusal.
    for (const auto& [name, rule] : kRules) {
        // The traces put the rule name and the offending value into any failure message.
        SCOPED_TRACE(name);
        for (const std::int64_t value : unusable) {
            SCOPED_TRACE(value);
            EXPECT_EQ(rule(value, kNow), kUnschedulable);
            EXPECT_EQ(rule(kNow - 86400, value), kUnschedulable);
        }
        // The whole range the rules compute: an answer later than now, or a refusal when the
        // answer would lie beyond it.
        const std::int64_t usable[][2] = {{scheduler::kEarliestSchedulable, kNow},
                                          {scheduler::kEarliestSchedulable, scheduler::kLatestSchedulable - 1},
                                          {kNow, scheduler::kLatestSchedulable - 1},
                                          {scheduler::kEarliestSchedulable, scheduler::kEarliestSchedulable + 1}};
        // These pairs cover the earliest start with a normal now, a now one second before the
        // latest bound, and a now one second after the earliest bound.
        for (const auto& [start, now] : usable) {
            SCOPED_TRACE(std::to_string(start) + " / " + std::to_string(now));
            const std::int64_t next = rule(start, now);
            // A refusal is allowed inside the range; only a real answer is bounded, to strictly
            // after now and at most kLatestSchedulable.
            if (next != kUnschedulable) {
                EXPECT_GT(next, now);
                EXPECT_LE(next, scheduler::kLatestSchedulable);
            }
        }
        // A start 400 days back must give a real answer after kNow for every rule, so a rule
        // cannot pass the loops above just by refusing everything.
        EXPECT_GT(rule(kNow - 86400 * 400, kNow), kNow);
    }
}

// The three zones are UTC, one with daylight saving, and one fourteen hours ahead of UTC, so
// local-time conversion near both ends of the range is exercised on both sides.
INSTANTIATE_TEST_SUITE_P(Zones, ExtremeTimes, ::testing::Values("UTC", "Europe/Berlin", "Pacific/Kiritimati"));

// A fresh XDG_DATA_HOME isolates the catalogue, and ScopedClock makes every time the controller
// reads come from the manual clock, which starts at kNow.
TEST(ExtremeSchedules, AJobWithAnUnconvertibleTimeIsReportedOnceAndNeverScheduled) {
    setTimeZone("UTC");
    ::setenv("XDG_DATA_HOME", freshFolder("xdg-data").c_str(), 1);
    utility::ManualClock clock(kNow);
    utility::ScopedClock use(clock);
    const std::string source = freshFolder("src");
    // These are the raw values written to TIME_SCHEDULED and TIME_SCHEDULED_NEXT, without any
    // conversion.
    struct Stored {
        const char* name;
        std::int64_t start, next;
    };
    // The first two jobs are bad in both fields, "largest next" is bad only in its next run, and
    // "fine" is a control job due one hour after kNow.
    const Stored stored[] = {{"far past", -70000000000000000LL, -70000000000000000LL},
                             {"smallest", INT64_MIN, INT64_MIN},
                             {"largest next", kNow - 86400, INT64_MAX},
                             {"fine", kNow - 86400, kNow + 3600}};
    {
        // The catalogue is written in its own scope, so JobList and QSQL are gone before the model
        // loads it.
        JobList list;
        QSQL sql;
        ASSERT_TRUE(sql.OpenCatalogue(list));
        for (const Stored& s : stored) {
            JOB_t job;
            job.NAME = s.name;
            job.RECURRENCE_PATTERN = RECUR_DAILY;
            // Every job gets the same block, so the stored times are the only difference between
            // them.
            job.RECURRENCE_BLOCK = "1,0,0,1,0,1";
            job.TIME_SCHEDULED = s.start;
            job.TIME_SCHEDULED_NEXT = s.next;
            auto location = std::make_unique<LOCATION_t>();
            location->SOURCE = source + "/";
            location->TARGET = freshFolder("dst") + "/";
            job.Locations.push_back(std::move(location));
            ASSERT_TRUE(sql.StoreJob(job));
        }
    }
    engine::Model model;
    ASSERT_TRUE(model.LoadJobs());
    std::vector<std::string> reports;
    engine::Controller controller(std::chrono::hours(1));
    controller.Attach(model);
    controller.SetProblemReporter([&](const std::string& line) { reports.push_back(line); });
    // There are three cycles with 400 days added after each. The fine job comes due, while each
    // bad job must give one report in total rather than one per cycle.
    for (int cycle = 0; cycle < 3; ++cycle) {
        controller.RunCycle();
        controller.WaitForWorkers();
        clock.advance(86400 * 400);
    }
    // There are three bad jobs and three reports, so no job was reported twice.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0], "job \"far past\" (id 1) cannot be scheduled and runs only when started by hand: its start "
                          "time (TIME_SCHEDULED) of -70000000000000000 cannot be used: a schedule can use local times "
                          "of the years 1 to 9999 only");
    // The value is printed in full, which shows that the report names the field that failed even
    // when the start is fine.
    EXPECT_NE(reports[2].find("next run (TIME_SCHEDULED_NEXT) of 9223372036854775807"), std::string::npos) << reports[2];
    // The first three jobs are the bad ones: none has a log, and each shows the refusal text
    // instead of a next run.
    for (std::size_t i = 0; i < 3; ++i) {
        JOB_t* job = model.JobAt(i);
        EXPECT_EQ(model.LogCount(*job), 0u) << job->NAME;
        EXPECT_EQ(model.NextRunText(*job), "Cannot be scheduled");
    }
    EXPECT_GE(model.LogCount(*model.JobAt(3)), 1u) << "the other jobs go on";

    // A run asked for by hand still runs; the schedule stays as stored.
    model.RequestRunNow(*model.JobAt(1));
    // The next cycle serves the hand request. The stored INT64_MIN stays untouched, and no further
    // report is added.
    controller.RunCycle();
    controller.WaitForWorkers();
    EXPECT_EQ(model.LogCount(*model.JobAt(1)), 1u);
    EXPECT_EQ(model.JobAt(1)->TIME_SCHEDULED_NEXT, INT64_MIN);
    EXPECT_EQ(reports.size(), 3u);
}
