#include "store/qsql.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "store/catalogue_path.h"

namespace {

const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS JOB(AID INTEGER PRIMARY KEY, VOID_G TINYINT, NAME TEXT, DESCRIPTION TEXT, "
    "DISABLED TINYINT, SCRIPTING TINYINT, SCRIPT_BEFORE TEXT, SCRIPT_AFTER TEXT, SCRIPT_WAIT_TIME INT, "
    "SCRIPT_RUNON_ERROR TINYINT, SCRIPT_RUN_HIDDEN TINYINT, TIME_SCHEDULED BIGINT, TIME_SCHEDULED_NEXT BIGINT, "
    "RECURRENCE_PATTERN INT, RECURRENCE_BLOCK TEXT)",
    "CREATE TABLE IF NOT EXISTS LOCATION(AID INTEGER PRIMARY KEY, JOB_ID BIGINT, SOURCE TEXT, TARGET TEXT, "
    "TARGET_STRUCTURE TEXT, REMOVE_TARGETS TINYINT, FILE_VERSIONS INTEGER)",
    "CREATE TABLE IF NOT EXISTS EXCLUSION(AID INTEGER PRIMARY KEY, JOB_ID BIGINT, LOCATION_ID BIGINT, VALUE TEXT, "
    "TYPE TINYINT)",
    "CREATE TABLE IF NOT EXISTS LOG(AID INTEGER PRIMARY KEY, JOB_ID BIGINT, STATUS_LEVEL TINYINT, DATE BIGINT)",
    "CREATE TABLE IF NOT EXISTS VER(AID INTEGER PRIMARY KEY, RELEASE TEXT, DATE BIGINT)",
    "CREATE INDEX index_name1 ON JOB (NAME)",
    "CREATE INDEX index_name2 ON LOCATION (JOB_ID)",
    "CREATE INDEX index_name3 ON EXCLUSION (JOB_ID)",
    "CREATE INDEX index_exclusion_location ON EXCLUSION (LOCATION_ID)",
    "CREATE INDEX index_name4 ON LOG (JOB_ID)",
};

}  // namespace

QSQL::QSQL() = default;

QSQL::~QSQL() {
    if (Statement) sqlite3_finalize(Statement);
    if (Connection) sqlite3_close_v2(Connection);
}

void QSQL::OpenCatalogue(JobList& list) { OpenCatalogueAt(store::cataloguePath(), list); }

void QSQL::OpenCatalogueAt(const std::string& path, JobList& list) {
    DatabasePath = path;
    if (Connection) {
        sqlite3_close_v2(Connection);
        Connection = nullptr;
    }
    Utility.createFolderPath(DatabasePath, true);
    const bool existed = Utility.pathExists(DatabasePath);
    LastResult = sqlite3_open_v2(DatabasePath.c_str(), &Connection,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (LastResult != SQLITE_OK) {
        // A failed open still hands back a handle; without a usable connection every later
        // operation fails without effect.
        sqlite3_close_v2(Connection);
        Connection = nullptr;
    } else if (!existed || CatalogueIsEmpty()) {
        // An existing file that SQLite reads as an empty database (a zero-byte file) gets
        // the schema too; a file that holds anything else is used as it is.
        CreateSchema();
        Exec(std::string("insert into VER (RELEASE, DATE) values ('") + kCatalogueRelease + "','" +
             Utility.nowText() + "')");
    }
    list.clear();
    LoadAllJobs(list);
}

bool QSQL::CatalogueIsEmpty() {
    SqlText = "select count(*) from sqlite_master";
    sqlite3_stmt* statement = nullptr;
    if (!Prepare(statement)) return false;
    bool empty = false;
    if (sqlite3_step(statement) == SQLITE_ROW) empty = sqlite3_column_int64(statement, 0) == 0;
    sqlite3_finalize(statement);
    return empty;
}

int QSQL::CreateSchema() {
    for (const char* statement : kSchema) Exec(statement);
    return LastResult;
}

int QSQL::Exec(const std::string& text, int attempts) {
    LastError.clear();
    if (!Connection) {
        LastResult = SQLITE_CANTOPEN;
        return LastResult;
    }
    if (attempts <= 0) attempts = BusyAttempts;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        LastResult = sqlite3_exec(Connection, text.c_str(), nullptr, nullptr, nullptr);
        if (LastResult != SQLITE_BUSY || attempt == attempts) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
    if (LastResult != SQLITE_OK) {
        const char* message = sqlite3_errmsg(Connection);
        LastError = message ? message : "";
    }
    return LastResult;
}

bool QSQL::ExecOk(const std::string& text) { return Exec(text) == SQLITE_OK; }

bool QSQL::Prepare(sqlite3_stmt*& statement) {
    statement = nullptr;
    if (!Connection) {
        LastResult = SQLITE_CANTOPEN;
        return false;
    }
    LastResult = sqlite3_prepare_v2(Connection, SqlText.c_str(), -1, &statement, nullptr);
    if (LastResult != SQLITE_OK) {
        sqlite3_finalize(statement);
        statement = nullptr;
        return false;
    }
    return true;
}

bool QSQL::RunOnce(sqlite3_stmt*& statement) {
    LastResult = sqlite3_step(statement);
    const bool done = LastResult == SQLITE_DONE;
    sqlite3_reset(statement);
    sqlite3_finalize(statement);
    statement = nullptr;
    return done;
}
