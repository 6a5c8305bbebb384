/*
 * Times the paths that a run and the scheduler repeat most: matching a file against a location
 * with 100 exclusions, building a target path, and finding the next run of daily, weekly, monthly
 * and yearly rules whose start lies ten years back. Each benchmark builds its inputs once before
 * its timed loop. benchmark::DoNotOptimize keeps every result alive so that no call is optimised
 * away.
 */
#include <benchmark/benchmark.h>

#include "engine/copy_pass.h"
#include "engine/exclusions.h"
#include "engine/model.h"
#include "scheduler/time_functions.h"

namespace {

void ExclusionMatch100(benchmark::State& state) {
    engine::Model model;
    LOCATION_t location;
    for (int i = 0; i < 100; ++i) {
        auto e = std::make_unique<EXCLUSION_t>();
        // Each exclusion points back at the location that owns it through location.Exclusions, so
        // the pointer stays valid for the whole benchmark.
        e->Location = &location;
        e->VALUE = "/home/user/data/excluded-folder-" + std::to_string(i) + "/";
        location.Exclusions.push_back(std::move(e));
    }
    // Called once, after every exclusion is in place and outside the timed loop, so its cost is
    // not part of the measurement.
    model.BuildExclusionKeys(location);
    const std::string folder = "/home/user/data/projects/strandkeep/";
    for (auto _ : state) benchmark::DoNotOptimize(engine::IsIncluded("some_file_name.txt", folder, location));
}
BENCHMARK(ExclusionMatch100);

void TargetPath(benchmark::State& state) {
    LOCATION_t location;
    location.SOURCE = "/home/user/data/";
    location.TARGET = "/mnt/backup/";
    location.TARGET_STRUCTURE = "daily/";
    FileFolder_t entry;
    entry.Folder = std::make_shared<const std::string>("/home/user/data/projects/strandkeep/src/");
    entry.Name = "file_name.cpp";
    for (auto _ : state) benchmark::DoNotOptimize(engine::TargetPathFor(location, entry));
}
BENCHMARK(TargetPath);

// Next-run rules for a start ten years before now.
const std::int64_t kNow = 1797011460;
// 3652 days of 86400 seconds is 315,532,800 seconds: ten years of 365 days plus two leap days.
const std::int64_t kStart = kNow - 3652 * 86400;

void NextDailyTenYears(benchmark::State& state) {
    const scheduler::TimeFunctions tf;
    for (auto _ : state) benchmark::DoNotOptimize(tf.NextDaily(kStart, 1, kNow));
}
BENCHMARK(NextDailyTenYears);

void NextWeeklyTenYears(benchmark::State& state) {
    const scheduler::TimeFunctions tf;
    const std::array<bool, 7> days{false, true, false, true, false, true, false};
    for (auto _ : state) benchmark::DoNotOptimize(tf.NextWeekly(kStart, 1, days, kNow));
}
BENCHMARK(NextWeeklyTenYears);

void NextMonthlyLastWeekdayTenYears(benchmark::State& state) {
    const scheduler::TimeFunctions tf;
    for (auto _ : state) benchmark::DoNotOptimize(tf.NextMonthlyNth(kStart, 1, 4, 1, kNow));
}
BENCHMARK(NextMonthlyLastWeekdayTenYears);

void NextYearlyNthTenYears(benchmark::State& state) {
    const scheduler::TimeFunctions tf;
    for (auto _ : state) benchmark::DoNotOptimize(tf.NextYearlyNth(kStart, 0, 4, 9, kNow));
}
BENCHMARK(NextYearlyNthTenYears);

}  // namespace
