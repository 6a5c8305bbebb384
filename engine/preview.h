#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/run_actions.h"
#include "store/records.h"

namespace engine {

// What a dry run of a job found.
struct PreviewOutcome {
    RunPreview found;             // the copies and deletions the run would make
    std::string anomalies;        // the warnings and errors the run would log, one per line
    std::int32_t statusLevel = 0; // the run's status level, as far as a dry run can see
    std::uint64_t filesSeen = 0;  // source files the walk met
    std::uint64_t heldBack = 0;   // deletions the mass-deletion guard would hold back
    bool scriptsSkipped = false;  // the job has scripts; a dry run never starts them
    bool cancelled = false;       // ended early by the cancel flag
};

// Counters a dry run publishes while it walks, for a window on another thread to read.
struct PreviewCounters {
    std::atomic<std::uint64_t> filesSeen{0};
    std::atomic<std::uint64_t> copies{0};
    std::atomic<std::uint64_t> copyBytes{0};
    std::atomic<std::uint64_t> deletions{0};
};

// Walks and decides exactly as a run of the job would, with actions that record instead of
// act: nothing in the targets, the catalogue, the run logs, the schedule or the job's state
// changes, and no script is started. It works on its own copy of the job and a model of its
// own, so it may run on any thread beside the job's runs and edits. cancel (may be null) ends
// it at its next entry; counters (may be null) are updated as it goes.
PreviewOutcome PreviewJob(const JOB_t& job, bool allowMassDeletion, PreviewCounters* counters = nullptr,
                          const std::atomic<bool>* cancel = nullptr);

// The number of deletions the mass-deletion guard held back in the run log text (0 when it
// held back none).
std::uint64_t HeldBackInLog(const std::string& logText);

}  // namespace engine
