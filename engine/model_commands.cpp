// The commands a front end gives the model. Each holds the lock for its change only and
// answers with a result carrying its message; none waits for a busy catalogue.
#include <algorithm>

#include "engine/job_copy.h"
#include "engine/model.h"
#include "platform/file_system.h"
#include "scheduler/advance.h"

namespace engine {

using Guard = std::lock_guard<std::recursive_mutex>;

namespace {

// A front end's catalogue call is made once, with SQLite waiting a moment for another
// program's write; never the store's one-second retries, which would hold the lock (and the
// window) for seconds.
constexpr int kFrontEndBusyWaitMs = 100;

class FrontEndPatience {
public:
    explicit FrontEndPatience(QSQL& store) : store_(store), attempts_(store.BusyAttempts) {
        store_.BusyAttempts = 1;
        store_.SetBusyTimeout(kFrontEndBusyWaitMs);
    }
    ~FrontEndPatience() {
        store_.SetBusyTimeout(0);
        store_.BusyAttempts = attempts_;
    }
    FrontEndPatience(const FrontEndPatience&) = delete;
    FrontEndPatience& operator=(const FrontEndPatience&) = delete;

private:
    QSQL& store_;
    int attempts_;
};

CommandResult refused(Outcome outcome, std::string message) {
    CommandResult result;
    result.outcome = outcome;
    result.message = std::move(message);
    return result;
}

}  // namespace

CommandResult Model::CatalogueFailure(const std::string& message) {
    CommandResult result;
    result.outcome = store_.LastWasBusy() ? Outcome::CatalogueBusy : Outcome::CatalogueFailed;
    result.cataloguePath = store_.DatabasePath;
    result.reason = store_.ReasonText();
    result.message = message + "\n" + result.cataloguePath + "\n\n" + result.reason;
    return result;
}

CommandResult Model::openCatalogue() {
    if (LoadJobs()) return {};
    Guard g(lock_);
    CommandResult result = CatalogueFailure("The job catalogue could not be opened:");
    result.outcome = Outcome::CatalogueFailed;
    return result;
}

CommandResult Model::beginEditing(std::int64_t aid) {
    std::optional<JobNotice> notice;
    {
        Guard g(lock_);
        JOB_t* job = FindJob(aid);
        if (!job) return refused(Outcome::NotFound, "The job no longer exists.");
        if (job->State == EDITING) return {};
        if (job->State != IDLE) return refused(Outcome::Busy, kJobNotIdleToSave);
        job->State = EDITING;
        notice = NoticeFor(NOTIFY_JOB_STATE, *job);
        Post(*notice);
    }
    return {};
}

void Model::cancelEditing(std::int64_t aid) {
    std::optional<JobNotice> notice;
    {
        Guard g(lock_);
        JOB_t* job = FindJob(aid);
        if (!job || job->State != EDITING) return;
        job->State = IDLE;
        job->RunNowRequested = 0;
        notice = NoticeFor(NOTIFY_JOB_STATE, *job);
        Post(*notice);
    }
}

CommandResult Model::saveJob(JOB_t& draft, bool scheduleEdited) {
    std::optional<JobNotice> notice;
    {
        Guard g(lock_);
        FrontEndPatience patience(store_);
        // What is stored is a copy: a refused store leaves both the draft and the model's job
        // as they were, so the editor can try again.
        std::unique_ptr<JOB_t> stored = CopyOfJob(draft);
        JOB_t* job = nullptr;
        if (draft.AID != 0) {
            job = FindJob(draft.AID);
            if (!job) return refused(Outcome::NotFound, "The job no longer exists.");
            if (IsBusyState(job->State)) return refused(Outcome::Busy, kJobNotIdleToSave);
            if (!scheduleEdited) {
                stored->TIME_SCHEDULED_NEXT = job->TIME_SCHEDULED_NEXT;
                stored->DISABLED = job->DISABLED;
                stored->Overdue = job->Overdue;
            }
        }
        if (!store_.StoreJob(*stored)) return CatalogueFailure("The job could not be stored in the catalogue:");
        // The draft learns the ids the catalogue gave, so a second save updates the same rows.
        draft.AID = stored->AID;
        for (std::size_t i = 0; i < draft.Locations.size() && i < stored->Locations.size(); ++i) {
            LOCATION_t& l = *draft.Locations[i];
            l.AID = stored->Locations[i]->AID;
            for (std::size_t k = 0; k < l.Exclusions.size() && k < stored->Locations[i]->Exclusions.size(); ++k)
                l.Exclusions[k]->AID = stored->Locations[i]->Exclusions[k]->AID;
        }
        if (!job) {
            stored->State = IDLE;
            jobs_.push_back(std::move(stored));
            job = jobs_.back().get();
        } else {
            TakeEditedFields(*job, *stored);
            job->State = IDLE;
        }
        job->RunNowRequested = 0;
        // Judged again for what was saved, so a schedule the user mended runs again and a new
        // problem is reported once more.
        job->ScheduleProblem = scheduler::ScheduleProblem(*job);
        job->ScheduleProblemReported = false;
        notice = NoticeFor(NOTIFY_JOB_STATE, *job);
        Post(*notice);
    }
    return {};
}

CommandResult Model::deleteJob(std::int64_t aid) {
    JobNotice notice;
    {
        Guard g(lock_);
        FrontEndPatience patience(store_);
        auto it = std::find_if(jobs_.begin(), jobs_.end(), [&](const auto& j) { return j->AID == aid; });
        if (it == jobs_.end()) return refused(Outcome::NotFound, "The job no longer exists.");
        JOB_t& job = **it;
        if (job.State != IDLE) return refused(Outcome::Busy, kJobNotIdle);
        const std::string name = job.NAME;
        if (job.AID != 0 && !store_.DeleteJobRows(job))
            return CatalogueFailure("The job \"" + name + "\" could not be deleted from the catalogue:");
        jobs_.erase(it);
        notice.code = NOTIFY_JOB_STATE;
        notice.jobAid = aid;  // no row: it is gone
        Post(notice);
    }
    return {};
}

CommandResult Model::deleteLogs(std::int64_t aid, const std::vector<std::int64_t>& dates) {
    CommandResult result;
    JobNotice notice;
    notice.code = NOTIFY_LOGS_CHANGED;
    notice.jobAid = aid;
    std::vector<std::string> files;
    {
        Guard g(lock_);
        FrontEndPatience patience(store_);
        JOB_t* job = FindJob(aid);
        if (!job) return refused(Outcome::NotFound, "The job no longer exists.");
        auto& logs = job->Logs;
        for (const std::int64_t date : dates) {
            auto it = std::find_if(logs.begin(), logs.end(), [&](const auto& l) { return l->DATE == date; });
            if (it == logs.end()) continue;
            if ((*it)->AID != 0 && !store_.DeleteLogRow(**it)) {
                if (result.ok()) result = CatalogueFailure("The log could not be deleted from the catalogue:");
                continue;
            }
            files.push_back(RunLogPath(**it));
            notice.removedLogs.push_back(date);
            logs.erase(it);
        }
        notice.job = RowOf(*job);
        if (!notice.removedLogs.empty()) Post(notice);
    }
    // The files go without the lock: their rows and records are gone, nobody else names them.
    for (const std::string& file : files)
        if (!platform::removeFile(file) && utility_.pathExists(file) && result.ok())
            result = refused(Outcome::FileFailed, "The log file could not be removed: " + file);
    return result;
}

CommandResult Model::startJob(std::int64_t aid, bool allowDeletions) {
    std::optional<JobNotice> notice;
    {
        Guard g(lock_);
        JOB_t* job = FindJob(aid);
        if (!job) return refused(Outcome::NotFound, "The job no longer exists.");
        if (job->State != IDLE) return refused(Outcome::Busy, kJobNotIdle);
        job->State = RUN_REQUESTED;
        job->RunNowRequested = 1;
        job->AllowDeletionsOnce = allowDeletions;
        notice = NoticeFor(NOTIFY_JOB_STATE, *job);
        Post(*notice);
    }
    return {};
}

CommandResult Model::stopJob(std::int64_t aid) {
    Guard g(lock_);
    JOB_t* job = FindJob(aid);
    if (!job) return refused(Outcome::NotFound, "The job no longer exists.");
    if (!IsBusyState(job->State)) return refused(Outcome::Busy, "The job is not running.");
    SetJobState(*job, STOPPING);
    return {};
}

}  // namespace engine
