#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// The record tree of the backup jobs. Every record is plain data; a list owns the records in
// it, so releasing a record releases its children first (a job's locations with their
// exclusions and entries, then its logs).

struct JOB_t;
struct LOCATION_t;

// Job states.
enum JobState : std::int32_t {
    IDLE = 1,
    EDITING = 2,
    STARTING = 3,
    RUN_REQUESTED = 4,
    RUNNING = 5,
    STOPPING = 6,
};

// Recurrence patterns, the index of the schedule's interval list.
enum RecurrencePattern : std::int32_t { RECUR_NONE = 0, RECUR_DAILY, RECUR_WEEKLY, RECUR_MONTHLY, RECUR_YEARLY };

// Exclusion types.
enum ExclusionType : std::int32_t { EXCLUSION_PATH = 0, EXCLUSION_REGEX = 1 };

struct LOG_t {
    std::int64_t AID = 0;
    std::int64_t DATE = 0;
    std::int32_t STATUS_LEVEL = 0;
    std::int64_t Started = 0;
    std::int64_t Finished = 0;
    std::uint64_t Files = 0;
    std::uint64_t Copied = 0;
    std::uint64_t Bytes = 0;
    std::string CopyText;
    std::string SyncText;
    std::string AnomalyText;
    JOB_t* Job = nullptr;
};

struct EXCLUSION_t {
    std::int64_t AID = 0;
    std::string VALUE;
    std::int32_t TYPE = EXCLUSION_PATH;
    LOCATION_t* Location = nullptr;
};

// One folder or file met by a walk. The folder text is shared by all entries of one folder,
// so a tree of many files costs little more than their names.
struct FileFolder_t {
    std::string Name;
    std::string Extension;
    std::shared_ptr<const std::string> Folder;  // ends with the path separator
    std::uint64_t Size = 0;
    std::uint64_t LastWriteTime = 0;
    std::uint64_t CreationTime = 0;
    std::uint64_t LastAccessTime = 0;
    std::uint16_t IsFolder = 0;
    // Permission bits (setuid, setgid and sticky included), owner and group, which the backup
    // keeps where it can.
    std::uint16_t Permissions = 0;
    std::uint32_t OwnerId = 0;
    std::uint32_t GroupId = 0;

    std::string FullPath() const { return Folder ? *Folder + Name : Name; }
};

struct LOCATION_t {
    std::int64_t AID = 0;
    std::string SOURCE;
    std::string TARGET;
    std::string TARGET_STRUCTURE;
    bool REMOVE_TARGETS = false;
    std::int32_t FILE_VERSIONS = 0;
    JOB_t* Job = nullptr;
    std::vector<std::unique_ptr<EXCLUSION_t>> Exclusions;
    // A deque grows in blocks: a walk of a million entries never holds two copies of the list
    // while it grows, as a vector would when it moves to a larger buffer.
    std::deque<FileFolder_t> Entries;
    std::string ExclusionKeys;
};

struct JOB_t {
    std::int64_t AID = 0;
    std::string NAME;
    std::string DESCRIPTION;
    bool SCRIPTING = false;
    std::string SCRIPT_BEFORE;
    std::string SCRIPT_AFTER;
    std::int32_t SCRIPT_WAIT_TIME = 0;
    bool SCRIPT_RUNON_ERROR = false;
    bool SCRIPT_RUN_HIDDEN = false;
    std::int64_t TIME_SCHEDULED = 0;
    std::int64_t TIME_SCHEDULED_NEXT = 0;
    std::int32_t RECURRENCE_PATTERN = RECUR_NONE;
    std::string RECURRENCE_BLOCK;
    std::int32_t State = IDLE;
    std::string StatusText;
    std::int32_t RunNowRequested = 0;
    bool Overdue = false;
    bool DISABLED = false;
    std::unique_ptr<LOG_t> CurrentLog;
    bool BeforeScriptFailed = false;
    // A one-time job's scheduled run: the job is disabled once the run is logged, so a run
    // that never got that far (killed, power cut) leaves it due.
    bool DisableAfterRun = false;
    std::vector<std::unique_ptr<LOG_t>> Logs;
    std::vector<std::unique_ptr<LOCATION_t>> Locations;
};

using JobList = std::vector<std::unique_ptr<JOB_t>>;
