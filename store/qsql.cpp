#include "store/qsql.h"

#include <sqlite3.h>

#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "store/catalogue_path.h"
#include "store/private_data.h"
#include "store/sqlite_columns.h"

namespace {

// Each statement of the schema with the name of what it creates; a catalogue that lacks any of
// them gets exactly the missing ones.
struct SchemaObject {
    const char* name;
    const char* statement;
};

const SchemaObject kSchema[] = {
    {"JOB",
     "CREATE TABLE IF NOT EXISTS JOB(AID INTEGER PRIMARY KEY, VOID_G TINYINT, NAME TEXT, DESCRIPTION TEXT, "
     "DISABLED TINYINT, SCRIPTING TINYINT, SCRIPT_BEFORE TEXT, SCRIPT_AFTER TEXT, SCRIPT_WAIT_TIME INT, "
     "SCRIPT_RUNON_ERROR TINYINT, SCRIPT_RUN_HIDDEN TINYINT, TIME_SCHEDULED BIGINT, TIME_SCHEDULED_NEXT BIGINT, "
     "RECURRENCE_PATTERN INT, RECURRENCE_BLOCK TEXT)"},
    {"LOCATION",
     "CREATE TABLE IF NOT EXISTS LOCATION(AID INTEGER PRIMARY KEY, JOB_ID BIGINT, SOURCE TEXT, TARGET TEXT, "
     "TARGET_STRUCTURE TEXT, REMOVE_TARGETS TINYINT, FILE_VERSIONS INTEGER)"},
    {"EXCLUSION",
     "CREATE TABLE IF NOT EXISTS EXCLUSION(AID INTEGER PRIMARY KEY, JOB_ID BIGINT, LOCATION_ID BIGINT, VALUE TEXT, "
     "TYPE TINYINT)"},
    {"LOG", "CREATE TABLE IF NOT EXISTS LOG(AID INTEGER PRIMARY KEY, JOB_ID BIGINT, STATUS_LEVEL TINYINT, DATE BIGINT)"},
    {"VER", "CREATE TABLE IF NOT EXISTS VER(AID INTEGER PRIMARY KEY, RELEASE TEXT, DATE BIGINT)"},
    {"index_name1", "CREATE INDEX index_name1 ON JOB (NAME)"},
    {"index_name2", "CREATE INDEX index_name2 ON LOCATION (JOB_ID)"},
    {"index_name3", "CREATE INDEX index_name3 ON EXCLUSION (JOB_ID)"},
    {"index_exclusion_location", "CREATE INDEX index_exclusion_location ON EXCLUSION (LOCATION_ID)"},
    {"index_name4", "CREATE INDEX index_name4 ON LOG (JOB_ID)"},
};

}  // namespace

QSQL::QSQL() = default;

QSQL::~QSQL() {
    if (Statement) sqlite3_finalize(Statement);
    if (Connection) sqlite3_close_v2(Connection);
}

bool QSQL::OpenCatalogue(JobList& list) { return OpenCatalogueAt(store::cataloguePath(), list); }

void QSQL::Close() {
    if (Connection) sqlite3_close_v2(Connection);
    Connection = nullptr;
}

void QSQL::NoteFailure(const char* fallback) {
    const char* message = Connection ? sqlite3_errmsg(Connection) : nullptr;
    LastError = message && *message && LastResult != SQLITE_OK ? message : fallback;
}

bool QSQL::OpenCatalogueAt(const std::string& path, JobList& list) {
    DatabasePath = path;
    LastError.clear();
    Close();
    list.clear();
    Utility.createFolderPath(DatabasePath, true);
    // Created private before SQLite opens it: SQLite gives its journal the catalogue's mode,
    // and a new file would otherwise be readable by everyone under the usual umask.
    platform::writeWholeFile(DatabasePath, std::string(), true, store::kPrivateFileMode);
    LastResult = sqlite3_open_v2(DatabasePath.c_str(), &Connection,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (LastResult != SQLITE_OK) {
        // A failed open still hands back a handle; without a usable connection every later
        // operation fails without effect.
        NoteFailure("unable to open database file");
        Close();
        return false;
    }
    // A busy catalogue (another program writing it) is waited for as Exec waits, then
    // reported. Anything else that cannot be read (not a database, damaged) is never written:
    // the connection is closed.
    for (int attempt = 1;; ++attempt) {
        const bool done = CompleteSchema() && LoadAllJobs(list);
        if (done) return true;
        list.clear();
        if (LastResult != SQLITE_BUSY || attempt >= BusyAttempts) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
    const std::string failure = LastError;
    const std::int32_t result = LastResult;
    Close();
    LastError = failure;
    LastResult = result;
    return false;
}

bool QSQL::CompleteSchema() {
    std::set<std::string> present;
    SqlText = "select name from sqlite_master";
    sqlite3_stmt* statement = nullptr;
    if (!Prepare(statement)) return false;
    while ((LastResult = sqlite3_step(statement)) == SQLITE_ROW) present.insert(store::columns::text(statement, 0));
    if (LastResult != SQLITE_DONE) {
        NoteFailure("the catalogue cannot be read");
        sqlite3_finalize(statement);
        return false;
    }
    sqlite3_finalize(statement);

    std::vector<const char*> missing;
    for (const SchemaObject& object : kSchema)
        if (!present.count(object.name)) missing.push_back(object.statement);
    if (missing.empty()) return true;
    // All at once or not at all: a start killed part-way leaves no half catalogue behind. The
    // version row comes with a new VER table only, so it is written once.
    const bool newVersionTable = !present.count("VER");
    return InTransaction([&] {
        for (const char* statement : missing)
            if (!ExecOk(statement)) return false;
        return !newVersionTable || ExecOk(std::string("insert into VER (RELEASE, DATE) values ('") + kCatalogueRelease +
                                          "','" + Utility.nowText() + "')");
    });
}

int QSQL::CreateSchema() {
    for (const SchemaObject& object : kSchema) Exec(object.statement);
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
    if (LastResult != SQLITE_OK) NoteFailure("");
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
        NoteFailure("");
        sqlite3_finalize(statement);
        statement = nullptr;
        return false;
    }
    return true;
}

bool QSQL::RunOnce(sqlite3_stmt*& statement) {
    LastResult = sqlite3_step(statement);
    const bool done = LastResult == SQLITE_DONE;
    if (!done) NoteFailure("");
    sqlite3_reset(statement);
    sqlite3_finalize(statement);
    statement = nullptr;
    return done;
}
