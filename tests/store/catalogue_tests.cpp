/*
 * Checks the SQLite catalogue that QSQL keeps. Each test points XDG_DATA_HOME at a fresh folder,
 * so store::cataloguePath names a new file, and lets QSQL open or write it. The file is then read
 * back through Db, which talks to SQLite directly, to compare schema, rows and ids. makeJob builds
 * a JOB_t tree of locations and exclusions with their back pointers set, and utility::ManualClock
 * with ScopedClock fixes the time the store records. Several tests damage, lock or replace the
 * file between opens to check that QSQL reports SQLite's error, refuses later stores and leaves
 * the file's bytes as they were.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <map>

#include "store/catalogue_path.h"
#include "store/qsql.h"
#include "tests/common/test_support.h"
#include "utility/clock.h"

using namespace testing_support;

namespace {

// Direct access to a catalogue file, to check what the store wrote.
class Db {
public:
    // The file is opened read-write without the create flag, and the result code is not checked.
    // On a missing file the queries below then find nothing.
    explicit Db(const std::string& path) { sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr); }
    ~Db() { sqlite3_close_v2(db_); }
    // Reads every row of a statement, taking each column as text. SQL NULL becomes the literal
    // "<null>", so it can be told apart from an empty text. A statement that fails to prepare
    // gives an empty result rather than an error.
    std::vector<std::vector<std::string>> rows(const std::string& sql) {
        std::vector<std::vector<std::string>> out;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return out;
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
                // The length comes from sqlite3_column_bytes, so a text is copied in full even if
                // it holds zero bytes.
                row.emplace_back(t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(s, i))) : "<null>");
            }
            out.push_back(row);
        }
        sqlite3_finalize(s);
        return out;
    }
    std::string value(const std::string& sql) {
        auto r = rows(sql);
        return r.empty() ? "<none>" : r[0][0];
    }
    // Returns SQLite's result code, so tests can assert SQLITE_OK on statements that must succeed,
    // such as BEGIN EXCLUSIVE or a trigger.
    int exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }

private:
    sqlite3* db_ = nullptr;
};

// Builds a job that has not been stored, with its AID left unset and locations numbered from 0.
// Each location gets exclusionsEach exclusions whose VALUE starts with its SOURCE, and each odd
// location removes targets. For example, makeJob("x", 2, 2) gives /src0/ with /src0/skip0 and
// /src0/skip1, plus /src1/ with REMOVE_TARGETS true and two exclusions of its own.
std::unique_ptr<JOB_t> makeJob(const std::string& name, int locations, int exclusionsEach) {
    auto job = std::make_unique<JOB_t>();
    job->NAME = name;
    job->DESCRIPTION = "desc of " + name;
    job->SCRIPT_WAIT_TIME = 30;
    job->TIME_SCHEDULED = 1700000000;
    job->TIME_SCHEDULED_NEXT = 1700000000;
    job->RECURRENCE_PATTERN = RECUR_DAILY;
    job->RECURRENCE_BLOCK = "1,0,0,1,0,2";
    for (int l = 0; l < locations; ++l) {
        auto location = std::make_unique<LOCATION_t>();
        // Back pointers are set by hand here; the round-trip test checks that loading sets them
        // the same way.
        location->Job = job.get();
        location->SOURCE = "/src" + std::to_string(l) + "/";
        location->TARGET = "/dst" + std::to_string(l) + "/";
        location->REMOVE_TARGETS = l % 2 == 1;
        for (int e = 0; e < exclusionsEach; ++e) {
            auto exclusion = std::make_unique<EXCLUSION_t>();
            exclusion->Location = location.get();
            exclusion->VALUE = location->SOURCE + "skip" + std::to_string(e);
            location->Exclusions.push_back(std::move(exclusion));
        }
        job->Locations.push_back(std::move(location));
    }
    return job;
}

class Catalogue : public ::testing::Test {
protected:
    // A fresh XDG_DATA_HOME for each test means cataloguePath names a file that does not exist
    // yet.
    void SetUp() override {
        ::setenv("XDG_DATA_HOME", freshFolder("xdg-data").c_str(), 1);
        path = store::cataloguePath();
    }
    std::string path;
};

}  // namespace

TEST_F(Catalogue, FirstStartCreatesFoldersSchemaAndVersionRow) {
    // The manual clock fixes the DATE written into the version row.
    utility::ManualClock clock(1765600000);
    utility::ScopedClock use(clock);
    JobList jobs;
    QSQL sql;
    sql.OpenCatalogue(jobs);
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(sql.DatabasePath, path);
    EXPECT_NE(path.find("/Quenlow/Strandkeep/Strandkeep.db"), std::string::npos);
    ASSERT_TRUE(exists(path));

    Db db(path);
    std::map<std::string, std::string> schema;
    for (auto& row : db.rows("select name, sql from sqlite_master")) schema[row[0]] = row[1];
    // Ten entries: five tables and five indexes. One index is on EXCLUSION (LOCATION_ID), and
    // below it is matched by its SQL only, not by its name.
    EXPECT_EQ(schema.size(), 10u);
    EXPECT_EQ(schema["JOB"],
              "CREATE TABLE JOB(AID INTEGER PRIMARY KEY, VOID_G TINYINT, NAME TEXT, DESCRIPTION TEXT, DISABLED TINYINT, "
              "SCRIPTING TINYINT, SCRIPT_BEFORE TEXT, SCRIPT_AFTER TEXT, SCRIPT_WAIT_TIME INT, SCRIPT_RUNON_ERROR TINYINT, "
              "SCRIPT_RUN_HIDDEN TINYINT, TIME_SCHEDULED BIGINT, TIME_SCHEDULED_NEXT BIGINT, RECURRENCE_PATTERN INT, "
              "RECURRENCE_BLOCK TEXT)");
    EXPECT_EQ(schema["LOCATION"],
              "CREATE TABLE LOCATION(AID INTEGER PRIMARY KEY, JOB_ID BIGINT, SOURCE TEXT, TARGET TEXT, "
              "TARGET_STRUCTURE TEXT, REMOVE_TARGETS TINYINT, FILE_VERSIONS INTEGER)");
    EXPECT_EQ(schema["EXCLUSION"],
              "CREATE TABLE EXCLUSION(AID INTEGER PRIMARY KEY, JOB_ID BIGINT, LOCATION_ID BIGINT, VALUE TEXT, TYPE TINYINT)");
    EXPECT_EQ(schema["LOG"], "CREATE TABLE LOG(AID INTEGER PRIMARY KEY, JOB_ID BIGINT, STATUS_LEVEL TINYINT, DATE BIGINT)");
    EXPECT_EQ(schema["VER"], "CREATE TABLE VER(AID INTEGER PRIMARY KEY, RELEASE TEXT, DATE BIGINT)");
    EXPECT_EQ(schema["index_name1"], "CREATE INDEX index_name1 ON JOB (NAME)");
    EXPECT_EQ(schema["index_name2"], "CREATE INDEX index_name2 ON LOCATION (JOB_ID)");
    EXPECT_EQ(schema["index_name3"], "CREATE INDEX index_name3 ON EXCLUSION (JOB_ID)");
    EXPECT_EQ(schema["index_name4"], "CREATE INDEX index_name4 ON LOG (JOB_ID)");
    EXPECT_EQ(db.value("select count(*) from sqlite_master where type='index' and tbl_name='EXCLUSION' and sql like '%(LOCATION_ID)'"), "1");
    // Exactly one version row, with the release and the manual clock's time.
    EXPECT_EQ(db.rows("select AID, RELEASE, DATE from VER"),
              (std::vector<std::vector<std::string>>{{"1", "1.0.0.9", "1765600000"}}));
}

TEST_F(Catalogue, LaterStartsCompleteAnIncompleteSchemaAndWriteTheVersionRowOnce) {
    {
        JobList jobs;
        QSQL sql;
        ASSERT_TRUE(sql.OpenCatalogue(jobs));
    }
    // Dropping one index leaves a partly built schema. The second open must add it back without
    // writing a second VER row.
    Db(path).exec("DROP INDEX index_name1");
    {
        JobList jobs;
        QSQL sql;
        EXPECT_TRUE(sql.OpenCatalogue(jobs));
    }
    Db db(path);
    EXPECT_EQ(db.value("select count(*) from VER"), "1");
    EXPECT_EQ(db.value("select count(*) from sqlite_master"), "10") << "the missing index is back";

    // What a start killed part-way used to leave: a JOB table and nothing else.
    ::unlink(path.c_str());
    {
        sqlite3* raw = nullptr;
        sqlite3_open(path.c_str(), &raw);
        sqlite3_exec(raw,
                     "CREATE TABLE JOB(AID INTEGER PRIMARY KEY, VOID_G TINYINT, NAME TEXT, DESCRIPTION TEXT, DISABLED "
                     "TINYINT, SCRIPTING TINYINT, SCRIPT_BEFORE TEXT, SCRIPT_AFTER TEXT, SCRIPT_WAIT_TIME INT, "
                     "SCRIPT_RUNON_ERROR TINYINT, SCRIPT_RUN_HIDDEN TINYINT, TIME_SCHEDULED BIGINT, TIME_SCHEDULED_NEXT "
                     "BIGINT, RECURRENCE_PATTERN INT, RECURRENCE_BLOCK TEXT)",
                     nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    }
    JobList jobs;
    QSQL sql;
    // Opening must create the nine missing objects and the version row, and a store must then work
    // against them.
    ASSERT_TRUE(sql.OpenCatalogue(jobs)) << sql.LastError;
    auto job = makeJob("after the repair", 1, 1);
    EXPECT_TRUE(sql.StoreJob(*job)) << sql.LastError;
    Db repaired(path);
    EXPECT_EQ(repaired.value("select count(*) from sqlite_master"), "10");
    EXPECT_EQ(repaired.value("select RELEASE from VER"), "1.0.0.9");
}

TEST_F(Catalogue, ACatalogueThatCannotBeReadIsAnErrorWithSqlitesMessage) {
    {
        JobList jobs;
        QSQL sql;
        ASSERT_TRUE(sql.OpenCatalogue(jobs));
        // Forty jobs with 3000-byte names and their children spread the rows over many pages, so
        // the file grows well past three 4096-byte pages.
        for (int i = 0; i < 40; ++i) ASSERT_TRUE(sql.StoreJob(*makeJob(std::string(3000, 'n') + std::to_string(i), 2, 2)));
    }
    // Truncated: the first pages are there, the tables' pages are not.
    const std::string whole = readFile(path);
    ASSERT_GT(whole.size(), 3u * 4096);
    writeFile(path, whole.substr(0, 2 * 4096));
    JobList jobs;
    QSQL sql;
    EXPECT_FALSE(sql.OpenCatalogue(jobs));
    EXPECT_TRUE(jobs.empty());
    EXPECT_FALSE(sql.LastError.empty());
    EXPECT_FALSE(sql.IsOpen()) << "a damaged catalogue is never written";
    // The file is still two pages after the failed open, so nothing was written to it.
    EXPECT_EQ(readFile(path).size(), 2u * 4096);

    // Locked by another program for longer than the wait.
    writeFile(path, whole);
    Db other(path);
    ASSERT_EQ(other.exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    QSQL waiting;
    // Two attempts keep the wait short, and the exclusive lock outlasts them.
    waiting.BusyAttempts = 2;
    EXPECT_FALSE(waiting.OpenCatalogue(jobs));
    EXPECT_EQ(waiting.LastResult, SQLITE_BUSY);
    EXPECT_EQ(waiting.LastError, "database is locked");
    other.exec("COMMIT");
    QSQL after;
    // Once the other connection commits, the same file opens and all 40 jobs load, so the failed
    // attempt left it intact.
    EXPECT_TRUE(after.OpenCatalogue(jobs));
    EXPECT_EQ(jobs.size(), 40u);
}

TEST_F(Catalogue, StoringANewJobGivesEveryRecordItsRowId) {
    JobList jobs;
    QSQL sql;
    sql.OpenCatalogue(jobs);
    auto job = makeJob("Photos", 2, 2);
    ASSERT_TRUE(sql.StoreJob(*job));
    EXPECT_GT(job->AID, 0);
    Db db(path);
    EXPECT_EQ(db.value("select count(*) from JOB"), "1");
    // A newly stored job has VOID_G set to 0.
    EXPECT_EQ(db.value("select VOID_G from JOB"), "0");
    const std::string id = std::to_string(job->AID);
    EXPECT_EQ(db.value("select count(*) from LOCATION where JOB_ID=" + id), "2");
    // Four exclusions, two for each of the two locations, all carrying the job's id.
    EXPECT_EQ(db.value("select count(*) from EXCLUSION where JOB_ID=" + id), "4");
    for (auto& location : job->Locations) {
        EXPECT_GT(location->AID, 0);
        EXPECT_EQ(db.value("select JOB_ID from LOCATION where AID=" + std::to_string(location->AID)), id);
        for (auto& exclusion : location->Exclusions)
            EXPECT_EQ(db.value("select LOCATION_ID from EXCLUSION where AID=" + std::to_string(exclusion->AID)),
                      std::to_string(location->AID));
    }

    // Storing again keeps the job's id and rewrites the children, whose records take the
    // ids of their new rows.
    const auto jobId = job->AID;
    // Marks every existing location row, so a rewrite can be told apart from an update in place.
    db.exec("update LOCATION set SOURCE='stale'");
    ASSERT_TRUE(sql.StoreJob(*job));
    EXPECT_EQ(job->AID, jobId);
    // No marked row is left, so the old LOCATION rows were deleted and new ones inserted, not
    // updated.
    EXPECT_EQ(db.value("select count(*) from LOCATION where SOURCE='stale'"), "0");
    for (auto& location : job->Locations) {
        EXPECT_EQ(db.value("select SOURCE from LOCATION where AID=" + std::to_string(location->AID)), location->SOURCE);
        for (auto& exclusion : location->Exclusions)
            EXPECT_EQ(db.value("select VALUE from EXCLUSION where AID=" + std::to_string(exclusion->AID)), exclusion->VALUE);
    }
    EXPECT_EQ(db.value("select count(*) from JOB"), "1");
    EXPECT_EQ(db.value("select count(*) from LOCATION"), "2");
    // The counts are unchanged, so the old child rows were replaced rather than added to.
    EXPECT_EQ(db.value("select count(*) from EXCLUSION"), "4");
}

TEST_F(Catalogue, TextsRoundTripByteForByte) {
    // Texts with quotes, SQL, non-ASCII bytes, a 100000-byte name and an empty name. Each must
    // come back unchanged in the job name, a location source and an exclusion value.
    const std::string names[] = {
        "Dad's \"files\"; drop table JOB; --",
        "Fotos \xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac",
        std::string("bad \xff\xfe utf8"),
        std::string(100000, 'n'),
        "",
    };
    JobList jobs;
    QSQL sql;
    sql.OpenCatalogue(jobs);
    for (const auto& name : names) {
        auto job = makeJob(name, 1, 1);
        job->Locations[0]->SOURCE = "/it's/" + name + "/";
        job->Locations[0]->Exclusions[0]->VALUE = name;
        ASSERT_TRUE(sql.StoreJob(*job));
    }
    JobList loaded;
    QSQL again;
    again.OpenCatalogue(loaded);
    // Jobs load in the order they were stored, so loaded[i] matches names[i].
    ASSERT_EQ(loaded.size(), std::size(names));
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        EXPECT_EQ(loaded[i]->NAME, names[i]);
        EXPECT_EQ(loaded[i]->Locations[0]->SOURCE, "/it's/" + names[i] + "/");
        EXPECT_EQ(loaded[i]->Locations[0]->Exclusions[0]->VALUE, names[i]);
        // Loading restores the parent pointers of locations and exclusions.
        EXPECT_EQ(loaded[i]->Locations[0]->Job, loaded[i].get());
        EXPECT_EQ(loaded[i]->Locations[0]->Exclusions[0]->Location, loaded[i]->Locations[0].get());
    }
}

TEST_F(Catalogue, NullColumnsLoadAsEmptyTextsAndEveryFieldRoundTrips) {
    {
        JobList jobs;
        QSQL sql;
        sql.OpenCatalogue(jobs);
    }
    Db db(path);
    // Rows are written directly with NULL columns and no other fields, to check that loading
    // tolerates them.
    db.exec("insert into JOB (AID, NAME) values (7, NULL)");
    db.exec("insert into LOCATION (AID, JOB_ID, SOURCE) values (3, 7, NULL)");
    JobList jobs;
    QSQL sql;
    sql.OpenCatalogue(jobs);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0]->AID, 7);
    EXPECT_EQ(jobs[0]->NAME, "");
    EXPECT_EQ(jobs[0]->RECURRENCE_BLOCK, "");
    ASSERT_EQ(jobs[0]->Locations.size(), 1u);
    // NULL texts load as empty strings rather than causing a failure.
    EXPECT_EQ(jobs[0]->Locations[0]->SOURCE, "");

    auto job = makeJob("full", 1, 0);
    job->DISABLED = true;
    job->SCRIPTING = true;
    job->SCRIPT_BEFORE = "/b.sh";
    job->SCRIPT_AFTER = "/a.sh";
    job->SCRIPT_RUNON_ERROR = true;
    job->SCRIPT_RUN_HIDDEN = true;
    job->Locations[0]->TARGET_STRUCTURE = "x/";
    job->Locations[0]->FILE_VERSIONS = 4;
    ASSERT_TRUE(sql.StoreJob(*job));
    JobList loaded;
    QSQL reader;
    reader.OpenCatalogue(loaded);
    // loaded[0] is the hand-inserted job 7, and loaded[1] is the job just stored with the next row
    // id.
    const JOB_t& j = *loaded[1];
    EXPECT_EQ(std::tie(j.NAME, j.DESCRIPTION, j.DISABLED, j.SCRIPTING, j.SCRIPT_BEFORE, j.SCRIPT_AFTER, j.SCRIPT_WAIT_TIME,
                       j.SCRIPT_RUNON_ERROR, j.SCRIPT_RUN_HIDDEN, j.TIME_SCHEDULED, j.TIME_SCHEDULED_NEXT,
                       j.RECURRENCE_PATTERN, j.RECURRENCE_BLOCK),
              std::tie(job->NAME, job->DESCRIPTION, job->DISABLED, job->SCRIPTING, job->SCRIPT_BEFORE, job->SCRIPT_AFTER,
                       job->SCRIPT_WAIT_TIME, job->SCRIPT_RUNON_ERROR, job->SCRIPT_RUN_HIDDEN, job->TIME_SCHEDULED,
                       job->TIME_SCHEDULED_NEXT, job->RECURRENCE_PATTERN, job->RECURRENCE_BLOCK));
    const LOCATION_t& l = *j.Locations[0];
    EXPECT_EQ(l.TARGET_STRUCTURE, "x/");
    EXPECT_EQ(l.FILE_VERSIONS, 4);
    EXPECT_FALSE(l.REMOVE_TARGETS);
    // State is not stored, so the loaded job is IDLE.
    EXPECT_EQ(j.State, IDLE);
}

TEST_F(Catalogue, OverdueLogsOrderAndScheduleUpdates) {
    utility::ManualClock clock(2000000000);
    utility::ScopedClock use(clock);
    JobList jobs;
    QSQL sql;
    sql.OpenCatalogue(jobs);
    auto past = makeJob("past", 0, 0);
    // One second before the clock's time, so this enabled job is overdue.
    past->TIME_SCHEDULED_NEXT = 1999999999;
    auto pastDisabled = makeJob("past disabled", 0, 0);
    pastDisabled->TIME_SCHEDULED_NEXT = 1999999999;
    // Also past due but disabled, and it must not be marked overdue.
    pastDisabled->DISABLED = true;
    auto exact = makeJob("exact", 0, 0);
    // Due exactly at the clock's time. The updates below then move it a day forward and disable
    // it.
    exact->TIME_SCHEDULED_NEXT = 2000000000;
    for (auto* j : {past.get(), pastDisabled.get(), exact.get()}) ASSERT_TRUE(sql.StoreJob(*j));
    // Dates are inserted out of order, 300, 900 and 600, with STATUS_LEVEL set to date/300, giving
    // 1, 3 and 2.
    for (std::int64_t date : {300, 900, 600}) {
        past->CurrentLog = std::make_unique<LOG_t>();
        past->CurrentLog->DATE = date;
        past->CurrentLog->STATUS_LEVEL = static_cast<int>(date / 300);
        // Each insert writes the job's CurrentLog and gives that record its new row id.
        ASSERT_TRUE(sql.InsertLogRow(*past));
        EXPECT_GT(past->CurrentLog->AID, 0);
    }
    // StoreNextRun and StoreDisabled update both the stored row and the job in memory.
    ASSERT_TRUE(sql.StoreNextRun(*exact, 2000086400));
    EXPECT_EQ(exact->TIME_SCHEDULED_NEXT, 2000086400);
    ASSERT_TRUE(sql.StoreDisabled(*exact, true));
    EXPECT_TRUE(exact->DISABLED);

    JobList loaded;
    QSQL reader;
    reader.OpenCatalogue(loaded);
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_TRUE(loaded[0]->Overdue);
    EXPECT_FALSE(loaded[1]->Overdue);
    EXPECT_FALSE(loaded[2]->Overdue);
    EXPECT_EQ(loaded[2]->TIME_SCHEDULED_NEXT, 2000086400);
    EXPECT_TRUE(loaded[2]->DISABLED);
    ASSERT_EQ(loaded[0]->Logs.size(), 3u);
    // Logs load newest first: 900, 600, 300. The first has STATUS_LEVEL 900/300 = 3.
    EXPECT_EQ(loaded[0]->Logs[0]->DATE, 900);
    EXPECT_EQ(loaded[0]->Logs[1]->DATE, 600);
    EXPECT_EQ(loaded[0]->Logs[2]->DATE, 300);
    EXPECT_EQ(loaded[0]->Logs[0]->STATUS_LEVEL, 3);
    EXPECT_EQ(loaded[0]->Logs[0]->Job, loaded[0].get());

    // Deletes the row dated 600, leaving two in the table.
    ASSERT_TRUE(reader.DeleteLogRow(*loaded[0]->Logs[1]));
    EXPECT_EQ(Db(path).value("select count(*) from LOG"), "2");
}

TEST_F(Catalogue, DeletingAJobRemovesOnlyItsRows) {
    JobList jobs;
    QSQL sql;
    sql.OpenCatalogue(jobs);
    auto gone = makeJob("gone", 2, 2);
    auto kept = makeJob("kept", 1, 1);
    ASSERT_TRUE(sql.StoreJob(*gone));
    ASSERT_TRUE(sql.StoreJob(*kept));
    for (auto* j : {gone.get(), kept.get()}) {
        j->CurrentLog = std::make_unique<LOG_t>();
        ASSERT_TRUE(sql.InsertLogRow(*j));
    }
    // gone has 2 locations, 4 exclusions and 1 log, and all of them must go. kept's single
    // location, exclusion and log must stay.
    ASSERT_TRUE(sql.DeleteJobRows(*gone));
    Db db(path);
    const std::string keptId = std::to_string(kept->AID);
    EXPECT_EQ(db.value("select count(*) from JOB"), "1");
    EXPECT_EQ(db.value("select count(*) from LOCATION where JOB_ID<>" + keptId), "0");
    EXPECT_EQ(db.value("select count(*) from EXCLUSION where JOB_ID<>" + keptId), "0");
    EXPECT_EQ(db.value("select count(*) from LOG where JOB_ID<>" + keptId), "0");
    EXPECT_EQ(db.value("select count(*) from LOCATION"), "1");
    EXPECT_EQ(db.value("select count(*) from LOG"), "1");
}

TEST_F(Catalogue, ReloadRestoresTheStoredJob) {
    JobList jobs;
    QSQL sql;
    sql.OpenCatalogue(jobs);
    auto job = makeJob("original", 2, 1);
    ASSERT_TRUE(sql.StoreJob(*job));
    job->NAME = "edited";
    job->Locations.clear();
    job->State = EDITING;
    // Reloads the fields and children from the stored rows, discarding unsaved edits, but leaves
    // State alone.
    sql.ReloadJobRow(*job);
    EXPECT_EQ(job->NAME, "original");
    EXPECT_EQ(job->Locations.size(), 2u);
    EXPECT_EQ(job->Locations[0]->Exclusions.size(), 1u);
    EXPECT_EQ(job->State, EDITING);  // the caller decides the state
}

TEST_F(Catalogue, AStoreThatFailsPartWayLeavesTheOldJobWhole) {
    JobList jobs;
    QSQL sql;
    sql.OpenCatalogue(jobs);
    auto job = makeJob("whole", 2, 2);
    ASSERT_TRUE(sql.StoreJob(*job));
    const auto oldLocationId = job->Locations[1]->AID;
    Db db(path);
    // The trigger aborts any exclusion insert whose VALUE is 'boom'. Below, only the last
    // exclusion of the job has that value, so the store fails near its end.
    ASSERT_EQ(db.exec("CREATE TRIGGER refuse BEFORE INSERT ON EXCLUSION WHEN NEW.VALUE = 'boom' "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              SQLITE_OK);
    job->NAME = "renamed";
    job->Locations[1]->Exclusions[1]->VALUE = "boom";
    EXPECT_FALSE(sql.StoreJob(*job));
    EXPECT_NE(sql.LastResult, SQLITE_OK);
    EXPECT_EQ(job->Locations[1]->AID, oldLocationId) << "ids of rows that no longer exist must not stay";
    // Name, location count and exclusion count are all the old ones, so the whole store was rolled
    // back.
    EXPECT_EQ(db.value("select NAME from JOB"), "whole");
    EXPECT_EQ(db.value("select count(*) from LOCATION"), "2");
    EXPECT_EQ(db.value("select count(*) from EXCLUSION"), "4");

    auto fresh = makeJob("new one", 1, 1);
    fresh->Locations[0]->Exclusions[0]->VALUE = "boom";
    EXPECT_FALSE(sql.StoreJob(*fresh));
    // The same failure on a new job leaves its AID at 0 and adds no JOB row.
    EXPECT_EQ(fresh->AID, 0) << "a job whose insert was rolled back is still unsaved";
    EXPECT_EQ(db.value("select count(*) from JOB"), "1");
}

TEST_F(Catalogue, ACatalogueLockedByAnotherConnectionIsRetriedThenLeftBusy) {
    JobList jobs;
    QSQL sql;
    sql.OpenCatalogue(jobs);
    Db other(path);
    ASSERT_EQ(other.exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    // Exec's second argument limits the attempts. With the lock held, it gives up with
    // SQLITE_BUSY.
    EXPECT_EQ(sql.Exec("delete from LOG", 2), SQLITE_BUSY);
    EXPECT_EQ(sql.LastResult, SQLITE_BUSY);
    EXPECT_FALSE(sql.LastError.empty());
    auto job = makeJob("while locked", 1, 0);
    // BusyAttempts sets the same limit for StoreJob, which then fails and assigns no id.
    sql.BusyAttempts = 2;
    EXPECT_FALSE(sql.StoreJob(*job));
    EXPECT_EQ(job->AID, 0);
    other.exec("COMMIT");
    // Once the lock is released, the same connection works again.
    EXPECT_EQ(sql.Exec("delete from LOG", 2), SQLITE_OK);
}

TEST_F(Catalogue, UnusableFilesAreNeverOverwritten) {
    // Garbage bytes where the catalogue should be.
    store::strandkeepDataFolder();
    utility::QUTILITY u;
    u.createFolderPath(path, true);
    const std::string garbage = "this is not a database \x01\x02\x03" + std::string(5000, '\xAB');
    writeFile(path, garbage);
    {
        JobList jobs;
        QSQL sql;
        EXPECT_FALSE(sql.OpenCatalogue(jobs));
        EXPECT_EQ(sql.LastError, "file is not a database");
        EXPECT_TRUE(jobs.empty());
        auto job = makeJob("lost?", 1, 0);
        EXPECT_FALSE(sql.StoreJob(*job));
    }
    // Every byte is unchanged after the failed open and the refused store.
    EXPECT_EQ(readFile(path), garbage);

    // A folder where the file should be.
    ::unlink(path.c_str());
    ::mkdir(path.c_str(), 0755);
    {
        JobList jobs;
        QSQL sql;
        sql.OpenCatalogue(jobs);
        EXPECT_FALSE(sql.IsOpen());
        EXPECT_TRUE(jobs.empty());
        auto job = makeJob("nowhere", 1, 0);
        EXPECT_FALSE(sql.StoreJob(*job));
    }
    ::rmdir(path.c_str());

    // An empty file is an empty database: it gets the schema.
    writeFile(path, "");
    {
        JobList jobs;
        QSQL sql;
        sql.OpenCatalogue(jobs);
        auto job = makeJob("kept", 1, 0);
        EXPECT_TRUE(sql.StoreJob(*job));
    }
}

TEST_F(Catalogue, AFolderThatCannotBeWrittenGivesAnEmptyList) {
    const std::string locked = freshFolder("locked-data");
    ::chmod(locked.c_str(), 0555);
    ::setenv("XDG_DATA_HOME", locked.c_str(), 1);
    // The check runs as an unprivileged user, because root ignores permission bits. A negative
    // result means no such user was available.
    const int result = runUnprivileged([] {
        JobList jobs;
        QSQL sql;
        sql.OpenCatalogue(jobs);
        auto job = makeJob("x", 1, 0);
        return (!sql.IsOpen() && jobs.empty() && !sql.StoreJob(*job)) ? 0 : 1;
    });
    if (result < 0) GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_EQ(result, 0);
    // The failed open created no folder inside the read-only data home.
    EXPECT_FALSE(exists(locked + "/Quenlow"));
}
