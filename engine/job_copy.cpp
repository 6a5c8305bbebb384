/*
 * Makes a detached deep copy of a job's editable records, and later moves edited records back into
 * a live job. copyStoredFields carries the scalar stored fields for both directions. CopyOfJob
 * rebuilds locations and exclusions with back-pointers aimed at the copy, and TakeEditedFields
 * moves them over and re-aims those pointers at the receiving job.
 */
#include "engine/job_copy.h"

namespace engine {

namespace {

void copyStoredFields(JOB_t& to, const JOB_t& from) {
    to.AID = from.AID;
    to.NAME = from.NAME;
    to.DESCRIPTION = from.DESCRIPTION;
    to.SCRIPTING = from.SCRIPTING;
    to.SCRIPT_BEFORE = from.SCRIPT_BEFORE;
    to.SCRIPT_AFTER = from.SCRIPT_AFTER;
    to.SCRIPT_WAIT_TIME = from.SCRIPT_WAIT_TIME;
    to.SCRIPT_RUNON_ERROR = from.SCRIPT_RUNON_ERROR;
    to.SCRIPT_RUN_HIDDEN = from.SCRIPT_RUN_HIDDEN;
    to.TIME_SCHEDULED = from.TIME_SCHEDULED;
    to.TIME_SCHEDULED_NEXT = from.TIME_SCHEDULED_NEXT;
    to.RECURRENCE_PATTERN = from.RECURRENCE_PATTERN;
    to.RECURRENCE_BLOCK = from.RECURRENCE_BLOCK;
    to.Overdue = from.Overdue;
    to.DISABLED = from.DISABLED;
}

}  // namespace

std::unique_ptr<JOB_t> CopyOfJob(const JOB_t& job) {
    auto copy = std::make_unique<JOB_t>();
    copyStoredFields(*copy, job);
    for (const auto& location : job.Locations) {
        auto l = std::make_unique<LOCATION_t>();
        l->AID = location->AID;
        l->SOURCE = location->SOURCE;
        l->TARGET = location->TARGET;
        l->TARGET_STRUCTURE = location->TARGET_STRUCTURE;
        l->REMOVE_TARGETS = location->REMOVE_TARGETS;
        l->FILE_VERSIONS = location->FILE_VERSIONS;
        // The copied job lives on the heap under its unique_ptr, so this back-pointer stays valid
        // after copy is returned and moved.
        l->Job = copy.get();
        for (const auto& exclusion : location->Exclusions) {
            // Each exclusion is copied whole and then has its Location re-aimed, because the
            // copied pointer would still lead to the original location.
            auto e = std::make_unique<EXCLUSION_t>(*exclusion);
            e->Location = l.get();
            l->Exclusions.push_back(std::move(e));
        }
        copy->Locations.push_back(std::move(l));
    }
    return copy;
}

void TakeEditedFields(JOB_t& to, JOB_t& from) {
    copyStoredFields(to, from);
    to.Locations = std::move(from.Locations);
    // A moved-from vector is only in a valid but unspecified state, so clearing it makes sure from
    // holds no locations.
    from.Locations.clear();
    for (auto& location : to.Locations) {
        location->Job = &to;
        for (auto& exclusion : location->Exclusions) exclusion->Location = location.get();
    }
}

}  // namespace engine
