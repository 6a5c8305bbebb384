/*
 * Reads the catalogue's jobs into memory records through SQLite, with one prepared statement per
 * level: each JOB row, then its LOCATION rows, then each location's EXCLUSION rows, then the job's
 * LOG rows, newest first. Every loop steps until sqlite3_step stops returning a row and keeps the
 * last result in LastResult. Finish counts that result as success only when it is SQLITE_DONE.
 * Child records get a raw back pointer to their parent record. ReloadJobRow refreshes one job's
 * columns and locations from its stored row.
 */
#include <sqlite3.h>

#include "store/qsql.h"
#include "store/sqlite_columns.h"

using namespace store::columns;

namespace {

// Columns of a job row from NAME on, shared by the full load and the reload of one job.
void fillJobColumns(JOB_t& job, sqlite3_stmt* s, int first) {
    // The offsets follow the select lists from NAME on. LoadAllJobs passes 1 because AID is its
    // column 0, and ReloadJobRow passes 0 because its select starts with NAME.
    job.NAME = text(s, first + 0);
    job.DESCRIPTION = text(s, first + 1);
    job.DISABLED = flag(s, first + 2);
    job.SCRIPTING = flag(s, first + 3);
    job.SCRIPT_BEFORE = text(s, first + 4);
    job.SCRIPT_AFTER = text(s, first + 5);
    job.SCRIPT_WAIT_TIME = int32(s, first + 6);
    job.SCRIPT_RUNON_ERROR = flag(s, first + 7);
    job.SCRIPT_RUN_HIDDEN = flag(s, first + 8);
    job.TIME_SCHEDULED = int64(s, first + 9);
    job.TIME_SCHEDULED_NEXT = int64(s, first + 10);
    job.RECURRENCE_PATTERN = int32(s, first + 11);
    job.RECURRENCE_BLOCK = text(s, first + 12);
}

}  // namespace

// Ends a query: true when it stepped through every row.
bool QSQL::Finish(sqlite3_stmt* statement) {
    // Any other result, e.g. SQLITE_BUSY or an error from the last step, counts as incomplete. The
    // statement is finalized either way.
    const bool complete = LastResult == SQLITE_DONE;
    if (!complete) NoteFailure("the catalogue cannot be read");
    sqlite3_finalize(statement);
    return complete;
}

bool QSQL::LoadAllJobs(JobList& list) {
    SqlText =
        "select AID, NAME, DESCRIPTION, DISABLED, SCRIPTING, SCRIPT_BEFORE, SCRIPT_AFTER, SCRIPT_WAIT_TIME, "
        "SCRIPT_RUNON_ERROR, SCRIPT_RUN_HIDDEN, TIME_SCHEDULED, TIME_SCHEDULED_NEXT, RECURRENCE_PATTERN, "
        "RECURRENCE_BLOCK from JOB";
    sqlite3_stmt* statement = nullptr;
    if (!Prepare(statement)) return false;
    // Read once, so every job of one load is compared with the same moment.
    const std::int64_t now = Utility.now();
    while ((LastResult = sqlite3_step(statement)) == SQLITE_ROW) {
        auto job = std::make_unique<JOB_t>();
        job->AID = int64(statement, 0);
        fillJobColumns(*job, statement, 1);
        // Runtime fields are not stored: a loaded job starts idle, with no run requested and no
        // open log.
        job->State = IDLE;
        job->RunNowRequested = 0;
        job->CurrentLog.reset();
        job->BeforeScriptFailed = false;
        // E.g. a next run of 1000 and now of 1500 give overdue unless the job is disabled. Equal
        // values are not overdue.
        job->Overdue = now > job->TIME_SCHEDULED_NEXT && !job->DISABLED;
        const bool loaded = LoadLocations(*job) && LoadLogs(*job);
        // The job enters the list even when its locations or logs failed to load. The statement is
        // finalized here because the early return skips Finish.
        list.push_back(std::move(job));
        if (!loaded) {
            sqlite3_finalize(statement);
            return false;
        }
    }
    return Finish(statement);
}

bool QSQL::LoadLocations(JOB_t& job) {
    SqlText = "select AID, SOURCE, TARGET, TARGET_STRUCTURE, REMOVE_TARGETS, FILE_VERSIONS from LOCATION where JOB_ID = '" +
              Utility.u64ToText(static_cast<std::uint64_t>(job.AID)) + "'";
    sqlite3_stmt* statement = nullptr;
    if (!Prepare(statement)) return false;
    while ((LastResult = sqlite3_step(statement)) == SQLITE_ROW) {
        auto location = std::make_unique<LOCATION_t>();
        // The back pointer stays valid while the job lives: the record is owned by a unique_ptr,
        // and moving that pointer into the list does not move the record.
        location->Job = &job;
        location->AID = int64(statement, 0);
        location->SOURCE = text(statement, 1);
        location->TARGET = text(statement, 2);
        location->TARGET_STRUCTURE = text(statement, 3);
        location->REMOVE_TARGETS = flag(statement, 4);
        location->FILE_VERSIONS = int32(statement, 5);
        const bool loaded = LoadExclusions(*location);
        job.Locations.push_back(std::move(location));
        if (!loaded) {
            sqlite3_finalize(statement);
            return false;
        }
    }
    return Finish(statement);
}

bool QSQL::LoadExclusions(LOCATION_t& location) {
    SqlText = "select AID, VALUE, TYPE from EXCLUSION where LOCATION_ID = '" +
              Utility.u64ToText(static_cast<std::uint64_t>(location.AID)) + "'";
    sqlite3_stmt* statement = nullptr;
    if (!Prepare(statement)) return false;
    while ((LastResult = sqlite3_step(statement)) == SQLITE_ROW) {
        auto exclusion = std::make_unique<EXCLUSION_t>();
        exclusion->Location = &location;
        exclusion->AID = int64(statement, 0);
        exclusion->VALUE = text(statement, 1);
        exclusion->TYPE = int32(statement, 2);
        location.Exclusions.push_back(std::move(exclusion));
    }
    return Finish(statement);
}

bool QSQL::LoadLogs(JOB_t& job) {
    SqlText = "select AID, STATUS_LEVEL, DATE from LOG where JOB_ID = '" +
              Utility.u64ToText(static_cast<std::uint64_t>(job.AID)) + "' order by DATE desc";
    sqlite3_stmt* statement = nullptr;
    if (!Prepare(statement)) return false;
    while ((LastResult = sqlite3_step(statement)) == SQLITE_ROW) {
        auto log = std::make_unique<LOG_t>();
        log->Job = &job;
        log->AID = int64(statement, 0);
        log->STATUS_LEVEL = int32(statement, 1);
        log->DATE = int64(statement, 2);
        job.Logs.push_back(std::move(log));
    }
    return Finish(statement);
}

bool QSQL::ReloadJobRow(JOB_t& job) {
    SqlText =
        "select NAME, DESCRIPTION, DISABLED, SCRIPTING, SCRIPT_BEFORE, SCRIPT_AFTER, SCRIPT_WAIT_TIME, "
        "SCRIPT_RUNON_ERROR, SCRIPT_RUN_HIDDEN, TIME_SCHEDULED, TIME_SCHEDULED_NEXT, RECURRENCE_PATTERN, "
        "RECURRENCE_BLOCK from JOB where AID = '" +
        Utility.u64ToText(static_cast<std::uint64_t>(job.AID)) + "'";
    sqlite3_stmt* statement = nullptr;
    if (!Prepare(statement)) return false;
    // Only the first row is read. When no job has this AID, the step gives SQLITE_DONE and Finish
    // reports success with the record unchanged.
    if ((LastResult = sqlite3_step(statement)) == SQLITE_ROW) {
        fillJobColumns(job, statement, 0);
        // Logs and the other runtime fields are left as they are. Only the columns, the run-now
        // request and the locations are read again.
        job.RunNowRequested = 0;
        const bool loaded = LoadLocations(job);
        sqlite3_finalize(statement);
        return loaded;
    }
    return Finish(statement);
}
