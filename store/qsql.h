#pragma once

#include <cstdint>
#include <string>

#include "store/records.h"
#include "utility/qutility.h"

struct sqlite3;
struct sqlite3_stmt;

// The catalogue: one SQLite file holding the jobs, their locations and exclusions, and the
// index of their run logs. Not safe for concurrent use; every caller holds the model's lock.
//
// Operations keep the last SQLite result in LastResult. Those that change the catalogue also
// return whether they fully succeeded, so a front end can tell the user; a failed store
// leaves the catalogue as it was before the call.
class QSQL {
public:
    QSQL();
    ~QSQL();
    QSQL(const QSQL&) = delete;
    QSQL& operator=(const QSQL&) = delete;

    // Opens (or creates) the catalogue file, gives it whatever tables and indexes of the
    // schema it lacks (all in one transaction; the version row with a new VER table only) and
    // appends every stored job to the list. A busy catalogue is waited for as Exec waits.
    // False when the catalogue cannot be opened, read or completed: LastError then holds
    // SQLite's message, the list is empty and the connection is closed, so a file that is not
    // a database or is damaged is never written.
    bool OpenCatalogue(JobList& list);
    // Opens the catalogue at an explicit path (OpenCatalogue uses the user's data folder).
    bool OpenCatalogueAt(const std::string& path, JobList& list);
    bool IsOpen() const { return Connection != nullptr; }

    int CreateSchema();
    // Runs one complete statement text; retries while the database is busy, waiting
    // 1,000 ms between attempts. Without a count, BusyAttempts attempts are made.
    int Exec(const std::string& text, int attempts = 0);

    // False when a query failed part-way (LastResult and LastError tell why).
    bool LoadAllJobs(JobList& list);
    // False when the row or its locations could not be read (a job without a row is unchanged).
    bool ReloadJobRow(JOB_t& job);
    bool StoreJob(JOB_t& job);
    bool DeleteJobRows(JOB_t& job);
    bool DeleteLogRow(const LOG_t& log);
    // One attempt, no waiting: the caller retries a busy catalogue (LastWasBusy) without
    // holding the model's lock.
    bool InsertLogRow(JOB_t& job);
    // The same for a log that is not the job's current one (its AID is set on success).
    bool InsertLogRowFor(const JOB_t& job, LOG_t& log);
    // Sets the field and stores it; one attempt, no waiting (see InsertLogRow).
    bool StoreNextRun(JOB_t& job, std::int64_t time);
    bool StoreDisabled(JOB_t& job, bool flag);

    bool LastWasBusy() const;
    // LastError, or SQLite's text for LastResult when there is none.
    std::string ReasonText() const;
    // SQLite's own wait for a busy catalogue on each attempt (0: none, the default).
    void SetBusyTimeout(int milliseconds);

    std::int32_t LastResult = 0;
    std::string LastError;
    std::string DatabasePath;
    // Attempts of an Exec that names no count: about ten seconds for a busy catalogue.
    int BusyAttempts = 10;

private:
    bool LoadLocations(JOB_t& job);
    bool LoadExclusions(LOCATION_t& location);
    bool LoadLogs(JOB_t& job);
    bool CompleteSchema();
    bool Finish(sqlite3_stmt* statement);
    void Close();
    // LastError := SQLite's message for LastResult, or the fallback when it has none.
    void NoteFailure(const char* fallback);
    bool InsertJob(JOB_t& job);
    bool UpdateJob(JOB_t& job);
    bool DeleteChildRows(JOB_t& job);
    bool InsertLocationRows(JOB_t& job);
    bool InsertExclusionRows(LOCATION_t& location);
    // Prepares SqlText into the given handle; false (LastResult set) when it fails.
    bool Prepare(sqlite3_stmt*& statement);
    // Steps once, then resets and finalises; true when the step completed.
    bool RunOnce(sqlite3_stmt*& statement);
    bool ExecOk(const std::string& text);
    // Runs body inside one transaction: committed when it returns true, rolled back otherwise.
    template <typename Body>
    bool InTransaction(Body body);

    sqlite3_stmt* Statement = nullptr;
    utility::QUTILITY Utility;
    sqlite3* Connection = nullptr;
    std::string SqlText;
};

template <typename Body>
bool QSQL::InTransaction(Body body) {
    if (!ExecOk("BEGIN IMMEDIATE")) return false;
    if (body() && ExecOk("COMMIT")) return true;
    const std::int32_t failure = LastResult;
    const std::string failureText = LastError;
    Exec("ROLLBACK");
    LastResult = failure;
    LastError = failureText;
    return false;
}

// The release written into the version row of a new catalogue.
inline constexpr const char* kCatalogueRelease = "1.0.0.9";
