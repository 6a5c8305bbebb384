// What the model and the worker threads tell the window, the one-second timer, and the tray.
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeView>

#include "shell/Form1_Main.h"
#include "shell/desktop_notifications.h"
#include "shell/job_list_model.h"
#include "shell/log_list_model.h"
#include "shell/tray_summary.h"
#include "ui/icons.h"

void TForm1::AppMessage(const engine::JobNotice& notice) {
    if (exiting_) return;
    switch (notice.code) {
        case engine::NOTIFY_WINDOW_SHOWN:
            FinishStartup();
            break;
        case engine::NOTIFY_JOB_STATE: {
            applyJobNotice(notice);
            setStatusText(failureStatusText_.isEmpty() ? QStringLiteral("Job Status changed detected") : failureStatusText_);
            const bool busy = anyJobBusy();
            if (busy && !Timer1->isActive()) Timer1->start();
            if (!busy) {
                Timer1->stop();
                setTrayImage(failedJobAid_ ? ui::kImageTrayFailed : ui::kImageTray);
            }
            break;
        }
        case engine::NOTIFY_LOGS_CHANGED:
            applyJobNotice(notice);
            if (selectedJobAid_ && (notice.jobAid == 0 || notice.jobAid == *selectedJobAid_)) {
                if (notice.jobAid == 0) {
                    resetLogList();
                } else {
                    // The rows move with their logs; the selection stays on the same logs.
                    if (notice.newLog) logs_->addLog(*notice.newLog);
                    logs_->removeLogs(notice.removedLogs);
                    MenuItemsLogsEnable();
                }
            }
            if (notice.newLog && notice.newLog->statusLevel == 2 && notice.job)
                noticeFailedRun(*notice.job, notice.newLog->date);
            break;
        default:
            break;
    }
    refreshTraySummary();
}

// The tray's hint from the rows the list holds: the soonest scheduled run and the newest log.
void TForm1::refreshTraySummary() {
    shell::TraySummary summary;
    std::int64_t soonest = 0;
    std::int64_t latest = 0;
    for (int row = 0; row < jobs_->rowCount(); ++row) {
        const engine::JobRow* job = jobs_->rowOf(jobs_->index(row, 0).data(Qt::UserRole).toLongLong());
        if (!job) continue;
        if (!job->disabled && (soonest == 0 || job->nextRun < soonest)) {
            soonest = job->nextRun;
            summary.next = shell::TraySummary::Next{QString::fromUtf8(job->name), QString::fromUtf8(job->nextRunText)};
        }
        if (job->newestLogDate > latest) {
            latest = job->newestLogDate;
            summary.last = shell::TraySummary::Last{
                QString::fromUtf8(job->name),
                QString::fromUtf8(model_.Utility().formatTime(job->newestLogDate, utility::kListTimeFormat)),
                job->newestLogLevel};
        }
    }
    traySummary_ = summary;
    if (TrayIcon1) TrayIcon1->setToolTip(trayHint());
}

// The job's line from the notice's values; without a job, the whole list anew.
void TForm1::applyJobNotice(const engine::JobNotice& notice) {
    if (notice.jobAid == 0) {
        resetJobList();
        return;
    }
    if (notice.job) {
        if (!jobs_->updateRow(*notice.job)) MenuItemsEnable();
        return;
    }
    jobs_->removeJob(notice.jobAid);
    if (selectedJobAid_ == notice.jobAid) setSelectedJob(std::nullopt);
    MenuItemsEnable();
}

bool TForm1::anyJobBusy() const {
    for (int row = 0; row < jobs_->rowCount(); ++row) {
        const engine::JobRow* job = jobs_->rowOf(jobs_->index(row, 0).data(Qt::UserRole).toLongLong());
        if (job && job->state != IDLE && job->state != EDITING) return true;
    }
    return false;
}

void TForm1::Timer1Timer() {
    setTrayImage(trayRole_ == ui::kImageTray ? ui::kImageTrayBusy : ui::kImageTray);
    if (!selectedJobAid_) return;
    // Never waits for a worker: nothing is shown while the model is held elsewhere.
    if (const std::optional<std::string> text = model_.runningStatusText(*selectedJobAid_))
        setStatusText(QString::fromUtf8(*text));
}

void TForm1::setTrayImage(int role) {
    trayRole_ = role;
    if (!TrayIcon1) return;
    TrayIcon1->setIcon(ui::roleIcon(role));
    TrayIcon1->setToolTip(trayHint());
}

QString TForm1::trayHint() const {
    if (failedJobAid_ && trayRole_ == ui::kImageTrayFailed)
        return shell::trayToolTip(traySummary_,
                                  QStringLiteral("Strandkeep - the last run of \"%1\" failed").arg(failedJobName_));
    return shell::trayToolTip(traySummary_);
}

// A run that fails must not go unnoticed, and one that succeeds must not make noise: only a
// new log with errors is told: by the desktop's notifications, else in the tray, and in the status
// bar where there is no tray.
void TForm1::noticeFailedRun(const engine::JobRow& job, std::int64_t failedDate) {
    const std::optional<std::int64_t> failed = job.aid;
    const QString name = QString::fromUtf8(job.name);
    failedJobAid_ = failed;
    failedJobName_ = name;
    const QString text = QStringLiteral("The backup \"%1\" ended with errors. Open its log to see what failed.").arg(name);
    // The desktop's notification service keeps the notice in its history; the tray's balloon,
    // which is gone when it times out, is only for desktops without that service.
    desktopNotices_->notifyFailedRun(name, *failed, failedDate, [this, text] {
        if (TrayIcon1 && !exiting_)
            TrayIcon1->showMessage(QStringLiteral("Strandkeep"), text, QSystemTrayIcon::Critical, 15000);
    });
    if (TrayIcon1) {
        if (!Timer1->isActive()) setTrayImage(ui::kImageTrayFailed);
    } else {
        failureStatusText_ = text;
        setStatusText(text);
    }
    // Seen at once when the window is in front.
    if (isVisible() && !isMinimized() && isActiveWindow()) clearFailureNotice();
}

void TForm1::clearFailureNotice() {
    if (!failedJobAid_) return;
    failedJobAid_.reset();
    failedJobName_.clear();
    if (!Timer1->isActive()) setTrayImage(ui::kImageTray);
}

// The notification's action: the job selected and its failed log open in a viewer.
void TForm1::openFailedLog(std::int64_t aid, std::int64_t date) {
    showFailureForJob(aid);
    if (selectedJobAid_ != aid) return;  // the job is gone
    for (int row = 0; row < logs_->rowCount(); ++row)
        if (logs_->index(row, 0).data(Qt::UserRole).toLongLong() == date) {
            lv_Logs->selectionModel()->select(logs_->index(row, 0),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            lv_Logs->scrollTo(logs_->index(row, 0));
            b_ViewLogClick();
            return;
        }
}

void TForm1::showFailureForJob(std::int64_t aid) {
    bringToFront();
    for (int row = 0; row < jobs_->rowCount(); ++row)
        if (jobs_->index(row, 0).data(Qt::UserRole).toLongLong() == aid) {
            lv_Jobs->scrollTo(jobs_->index(row, 0));
            selectJobRow(row);
            lv_JobsClick();
            break;
        }
}
