/*
 * Writes job records to the SQLite catalogue and removes them. StoreJob runs an insert or an
 * update of the job, plus fresh LOCATION and EXCLUSION rows, inside InTransaction, and puts the
 * in-memory AIDs back through IdSnapshot when it fails. Inserts read each new AID with
 * sqlite3_last_insert_rowid right after the row, so a location's AID exists before its exclusions
 * are inserted. Log rows, next run times and the disabled flag are written by single statements
 * outside that path.
 */
#include <sqlite3.h>

#include <vector>

#include "store/qsql.h"
#include "store/sqlite_columns.h"

using namespace store::columns;

namespace {

// The ids a store hands out, kept so that a store rolled back leaves the records with the
// ids of rows that still exist.
struct IdSnapshot {
    // The addresses of the AID fields and their values at capture, in matching order. The pointers
    // stay valid only while the job's location and exclusion vectors are not changed.
    std::vector<std::int64_t*> fields;
    std::vector<std::int64_t> values;

    explicit IdSnapshot(JOB_t& job) {
        add(job.AID);
        for (auto& location : job.Locations) {
            add(location->AID);
            for (auto& exclusion : location->Exclusions) add(exclusion->AID);
        }
    }
    void add(std::int64_t& field) {
        fields.push_back(&field);
        values.push_back(field);
    }
    void restore() const {
        for (std::size_t i = 0; i < fields.size(); ++i) *fields[i] = values[i];
    }
};

}  // namespace

// Extended SQLite result codes keep the primary code in the low 8 bits, so every busy variant
// counts too.
bool QSQL::LastWasBusy() const { return (LastResult & 0xff) == SQLITE_BUSY; }

// A message set by this class, such as the deleted-job text, is used in place of SQLite's text for
// LastResult.
std::string QSQL::ReasonText() const { return LastError.empty() ? std::string(sqlite3_errstr(LastResult)) : LastError; }

void QSQL::SetBusyTimeout(int milliseconds) {
    // Does nothing when there is no open connection.
    if (Connection) sqlite3_busy_timeout(Connection, milliseconds);
}

// A job is stored with all its locations and exclusions in one transaction, so a failure or
// a crash part-way leaves the job as it was stored before, never a job without locations.
bool QSQL::StoreJob(JOB_t& job) {
    // E.g. a new job with AID 0 gets 57 from its insert, then a location insert fails. The store
    // fails and restore puts 0 back, so the next save inserts again instead of updating a row 57.
    const IdSnapshot ids(job);
    // An AID of 0 marks a job that was never stored, so it is inserted; any other AID is updated.
    const bool stored = InTransaction([&] { return job.AID == 0 ? InsertJob(job) : UpdateJob(job); });
    if (!stored) ids.restore();
    return stored;
}

bool QSQL::InsertJob(JOB_t& job) {
    SqlText =
        "INSERT INTO JOB (VOID_G, NAME, DESCRIPTION, DISABLED, SCRIPTING, SCRIPT_BEFORE, SCRIPT_AFTER, "
        "SCRIPT_WAIT_TIME, SCRIPT_RUNON_ERROR, SCRIPT_RUN_HIDDEN, TIME_SCHEDULED, TIME_SCHEDULED_NEXT, "
        "RECURRENCE_PATTERN, RECURRENCE_BLOCK) VALUES ( :VOID_G, :NAME, :DESCRIPTION, :DISABLED, :SCRIPTING, "
        ":SCRIPT_BEFORE, :SCRIPT_AFTER, :SCRIPT_WAIT_TIME, :SCRIPT_RUNON_ERROR, :SCRIPT_RUN_HIDDEN, "
        ":TIME_SCHEDULED, :TIME_SCHEDULED_NEXT, :RECURRENCE_PATTERN, :RECURRENCE_BLOCK)";
    if (!Prepare(Statement)) return false;
    // VOID_G is stored as the text "0" for every new job.
    static const std::string zero = "0";
    sqlite3_stmt* s = Statement;
    bindText(s, parameter(s, ":VOID_G"), zero);
    bindText(s, parameter(s, ":NAME"), job.NAME);
    bindText(s, parameter(s, ":DESCRIPTION"), job.DESCRIPTION);
    bindInt32(s, parameter(s, ":DISABLED"), job.DISABLED);
    bindInt32(s, parameter(s, ":SCRIPTING"), job.SCRIPTING);
    bindText(s, parameter(s, ":SCRIPT_BEFORE"), job.SCRIPT_BEFORE);
    bindText(s, parameter(s, ":SCRIPT_AFTER"), job.SCRIPT_AFTER);
    bindInt32(s, parameter(s, ":SCRIPT_WAIT_TIME"), job.SCRIPT_WAIT_TIME);
    bindInt32(s, parameter(s, ":SCRIPT_RUNON_ERROR"), job.SCRIPT_RUNON_ERROR);
    bindInt32(s, parameter(s, ":SCRIPT_RUN_HIDDEN"), job.SCRIPT_RUN_HIDDEN);
    bindInt64(s, parameter(s, ":TIME_SCHEDULED"), job.TIME_SCHEDULED);
    bindInt64(s, parameter(s, ":TIME_SCHEDULED_NEXT"), job.TIME_SCHEDULED_NEXT);
    bindInt32(s, parameter(s, ":RECURRENCE_PATTERN"), job.RECURRENCE_PATTERN);
    bindText(s, parameter(s, ":RECURRENCE_BLOCK"), job.RECURRENCE_BLOCK);
    if (!RunOnce(Statement)) return false;
    // Read right after the step on the same connection, before any other insert changes it.
    job.AID = sqlite3_last_insert_rowid(Connection);
    // The new AID is already in job.AID, so locations whose Job points to this record bind it.
    return InsertLocationRows(job);
}

bool QSQL::UpdateJob(JOB_t& job) {
    SqlText =
        "update JOB SET NAME = :1, DESCRIPTION = :2, DISABLED = :3, SCRIPTING = :4, SCRIPT_BEFORE = :5, "
        "SCRIPT_AFTER = :6, SCRIPT_WAIT_TIME = :7, SCRIPT_RUNON_ERROR = :8, SCRIPT_RUN_HIDDEN = :9, "
        "TIME_SCHEDULED = :10, TIME_SCHEDULED_NEXT = :11, RECURRENCE_PATTERN = :12, RECURRENCE_BLOCK = :13 "
        "WHERE AID = :14";
    if (!Prepare(Statement)) return false;
    sqlite3_stmt* s = Statement;
    bindText(s, 1, job.NAME);
    bindText(s, 2, job.DESCRIPTION);
    bindInt32(s, 3, job.DISABLED);
    bindInt32(s, 4, job.SCRIPTING);
    bindText(s, 5, job.SCRIPT_BEFORE);
    bindText(s, 6, job.SCRIPT_AFTER);
    bindInt32(s, 7, job.SCRIPT_WAIT_TIME);
    bindInt32(s, 8, job.SCRIPT_RUNON_ERROR);
    bindInt32(s, 9, job.SCRIPT_RUN_HIDDEN);
    bindInt64(s, 10, job.TIME_SCHEDULED);
    bindInt64(s, 11, job.TIME_SCHEDULED_NEXT);
    bindInt32(s, 12, job.RECURRENCE_PATTERN);
    bindText(s, 13, job.RECURRENCE_BLOCK);
    bindInt64(s, 14, job.AID);
    if (!RunOnce(Statement)) return false;
    // Another program (strandkeep-cli delete-job) may have deleted the job meanwhile: its
    // locations must not be stored again without it, and the save must not read as done.
    if (sqlite3_changes(Connection) == 0) {
        // Zero changed rows means no row has this AID. SQLITE_NOTFOUND and this text give
        // ReasonText its message.
        LastResult = SQLITE_NOTFOUND;
        LastError = "the job is no longer in the catalogue (another program deleted it)";
        return false;
    }
    // Children are replaced, not matched: every stored location and exclusion of the job is
    // deleted, and the record's are inserted with new AIDs.
    return DeleteChildRows(job) && InsertLocationRows(job);
}

bool QSQL::DeleteChildRows(JOB_t& job) {
    // Exclusions are deleted by JOB_ID, so each one carries its job's id as well as its
    // location's.
    const std::string id = Utility.u64ToText(static_cast<std::uint64_t>(job.AID));
    return ExecOk("delete from LOCATION where JOB_ID = '" + id + "'") &&
           ExecOk("delete from EXCLUSION where JOB_ID = '" + id + "'");
}

bool QSQL::InsertLocationRows(JOB_t& job) {
    for (auto& location : job.Locations) {
        SqlText =
            "INSERT INTO LOCATION (JOB_ID, SOURCE, TARGET, TARGET_STRUCTURE, REMOVE_TARGETS, FILE_VERSIONS) "
            "VALUES ( :1, :2, :3, :4, :5, :6)";
        if (!Prepare(Statement)) return false;
        sqlite3_stmt* s = Statement;
        // A location with no Job pointer gets the AID of the job being stored.
        bindInt64(s, 1, location->Job ? location->Job->AID : job.AID);
        bindText(s, 2, location->SOURCE);
        bindText(s, 3, location->TARGET);
        bindText(s, 4, location->TARGET_STRUCTURE);
        bindInt32(s, 5, location->REMOVE_TARGETS);
        bindInt32(s, 6, location->FILE_VERSIONS);
        if (!RunOnce(Statement)) return false;
        // Set before InsertExclusionRows, which binds the location's AID as LOCATION_ID.
        location->AID = sqlite3_last_insert_rowid(Connection);
        if (!InsertExclusionRows(*location)) return false;
    }
    return true;
}

bool QSQL::InsertExclusionRows(LOCATION_t& location) {
    for (auto& exclusion : location.Exclusions) {
        SqlText = "INSERT INTO EXCLUSION (JOB_ID, LOCATION_ID, VALUE, TYPE) VALUES ( :1, :2, :3, :4)";
        if (!Prepare(Statement)) return false;
        sqlite3_stmt* s = Statement;
        // An exclusion without a Location pointer is filed under the location being inserted. An
        // owner without a Job stores JOB_ID 0.
        LOCATION_t* owner = exclusion->Location ? exclusion->Location : &location;
        bindInt64(s, 1, owner->Job ? owner->Job->AID : 0);
        bindInt64(s, 2, owner->AID);
        bindText(s, 3, exclusion->VALUE);
        bindInt32(s, 4, exclusion->TYPE);
        if (!RunOnce(Statement)) return false;
        exclusion->AID = sqlite3_last_insert_rowid(Connection);
    }
    return true;
}

bool QSQL::DeleteJobRows(JOB_t& job) {
    const std::string id = Utility.u64ToText(static_cast<std::uint64_t>(job.AID));
    // The job row, its children and its logs are all deleted inside one InTransaction call.
    return InTransaction([&] {
        return ExecOk("delete from JOB where AID = '" + id + "'") && DeleteChildRows(job) &&
               ExecOk("delete from LOG where JOB_ID = '" + id + "'");
    });
}

bool QSQL::DeleteLogRow(const LOG_t& log) {
    // Removes one log row by its AID and leaves the record untouched.
    return ExecOk("delete from LOG where AID = '" + Utility.u64ToText(static_cast<std::uint64_t>(log.AID)) + "'");
}

// Returns false and writes nothing when the job has no current log.
bool QSQL::InsertLogRow(JOB_t& job) { return job.CurrentLog && InsertLogRowFor(job, *job.CurrentLog); }

bool QSQL::InsertLogRowFor(const JOB_t& job, LOG_t& log) {
    SqlText = "INSERT INTO LOG (JOB_ID, STATUS_LEVEL, DATE) VALUES ( :1, :2, :3)";
    if (!Prepare(Statement)) return false;
    bindInt64(Statement, 1, job.AID);
    bindInt32(Statement, 2, log.STATUS_LEVEL);
    bindInt64(Statement, 3, log.DATE);
    if (!RunOnce(Statement)) return false;
    // The stored row's AID goes back into the record.
    log.AID = sqlite3_last_insert_rowid(Connection);
    return true;
}

bool QSQL::StoreNextRun(JOB_t& job, std::int64_t time) {
    // The record takes the new time before the write, so it holds that time even if the statement
    // fails.
    job.TIME_SCHEDULED_NEXT = time;
    // The value is a number the program computed, never user text; it goes into the
    // statement text as signed decimal digits.
    SqlText = "update JOB set TIME_SCHEDULED_NEXT = '" + std::to_string(job.TIME_SCHEDULED_NEXT) + "' where AID = '" +
              Utility.u64ToText(static_cast<std::uint64_t>(job.AID)) + "'";
    sqlite3_stmt* statement = nullptr;
    if (!Prepare(statement)) return false;
    return RunOnce(statement);
}

bool QSQL::StoreDisabled(JOB_t& job, bool flag) {
    // As in StoreNextRun, the record changes first; the flag is stored as the text '1' or '0'.
    job.DISABLED = flag;
    SqlText = std::string("update JOB set DISABLED = '") + (flag ? "1" : "0") + "' where AID = '" +
              Utility.u64ToText(static_cast<std::uint64_t>(job.AID)) + "'";
    sqlite3_stmt* statement = nullptr;
    if (!Prepare(statement)) return false;
    return RunOnce(statement);
}
