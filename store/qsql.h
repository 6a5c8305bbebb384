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

    // Opens (or creates, with the schema and version row) the catalogue file and appends
    // every stored job to the list. A file that cannot be opened or is not a database is
    // left exactly as it is, and the list stays empty.
    void OpenCatalogue(JobList& list);
    // Opens the catalogue at an explicit path (OpenCatalogue uses the user's data folder).
    void OpenCatalogueAt(const std::string& path, JobList& list);
    bool IsOpen() const { return Connection != nullptr; }

    int CreateSchema();
    // Runs one complete statement text; retries while the database is busy, waiting
    // 1,000 ms between attempts. Without a count, BusyAttempts attempts are made.
    int Exec(const std::string& text, int attempts = 0);

    void LoadAllJobs(JobList& list);
    void ReloadJobRow(JOB_t& job);
    bool StoreJob(JOB_t& job);
    bool DeleteJobRows(JOB_t& job);
    bool DeleteLogRow(const LOG_t& log);
    bool InsertLogRow(JOB_t& job);
    bool StoreNextRun(JOB_t& job, std::int64_t time);
    bool StoreDisabled(JOB_t& job, bool flag);

    std::int32_t LastResult = 0;
    std::string LastError;
    std::string DatabasePath;
    // Attempts of an Exec that names no count: about ten seconds for a busy catalogue.
    int BusyAttempts = 10;

private:
    void LoadLocations(JOB_t& job);
    void LoadExclusions(LOCATION_t& location);
    void LoadLogs(JOB_t& job);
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
    bool CatalogueIsEmpty();
    // Runs body inside one transaction: committed when it returns true, rolled back otherwise.
    template <typename Body>
    bool InTransaction(Body body);

    sqlite3_stmt* Statement = nullptr;
    utility::QUTILITY Utility;
    sqlite3* Connection = nullptr;
    std::string SqlText;
};

// The release written into the version row of a new catalogue.
inline constexpr const char* kCatalogueRelease = "1.0.0.9";
