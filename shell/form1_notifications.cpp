// What the model and the worker threads tell the window, the one-second timer, and the tray.
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeView>

#include "shell/Form1_Main.h"
#include "shell/desktop_notifications.h"
#include "shell/job_list_model.h"
#include "shell/job_lookup.h"
#include "shell/log_list_model.h"
#include "shell/tray_summary.h"
#include "ui/icons.h"

void TForm1::AppMessage(int code) {
    if (exiting_) return;
    switch (code) {
        case engine::NOTIFY_WINDOW_SHOWN:
            FinishStartup();
            break;
        case engine::NOTIFY_JOB_STATE: {
            resetJobList();
            setStatusText(failureStatusText_.isEmpty() ? QStringLiteral("Job Status changed detected") : failureStatusText_);
            const bool busy = model_.AnyJobBusy();
            if (busy && !Timer1->isActive()) Timer1->start();
            if (!busy) {
                Timer1->stop();
                setTrayImage(failedJobAid_ ? ui::kImageTrayFailed : ui::kImageTray);
            }
            break;
        }
        case engine::NOTIFY_LOGS_CHANGED:
            if (selectedJobAid_) resetLogList();
            break;
        default:
            break;
    }
    noticeFailedRuns();
}

void TForm1::Timer1Timer() {
    setTrayImage(trayRole_ == ui::kImageTray ? ui::kImageTrayBusy : ui::kImageTray);
    if (!selectedJobAid_) return;
    // Never waits for a worker: the text falls back to empty while the lock is held.
    std::string text;
    bool running = false;
    {
        std::unique_lock<std::recursive_mutex> g(model_.Lock(), std::try_to_lock);
        if (!g.owns_lock()) return;
        JOB_t* job = shell::findJobByAid(model_, *selectedJobAid_);
        running = job && job->State == RUNNING;
        if (running) text = model_.GetStatusText(*job, statusFallback_.toStdString());
    }
    if (running) setStatusText(QString::fromUtf8(text));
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

void TForm1::rememberNewestLogs() {
    std::lock_guard<std::recursive_mutex> g(model_.Lock());
    newestLogSeen_.clear();
    for (std::size_t i = 0; JOB_t* job = model_.JobAt(i); ++i)
        newestLogSeen_.insert(job->AID, job->Logs.empty() ? 0 : job->Logs.front()->DATE);
}

// A run that fails must not go unnoticed, and one that succeeds must not make noise: only a
// new log with errors is told: by the desktop's notifications, else in the tray, and in the status
// bar where there is no tray.
void TForm1::noticeFailedRuns() {
    std::optional<std::int64_t> failed;
    qint64 failedDate = 0;
    QString name;
    {
        std::lock_guard<std::recursive_mutex> g(model_.Lock());
        QHash<qint64, qint64> seen;
        // The tray's hint is gathered on the same pass: the soonest scheduled run and the newest log.
        shell::TraySummary summary;
        std::int64_t soonest = 0;
        std::int64_t latest = 0;
        for (std::size_t i = 0; JOB_t* job = model_.JobAt(i); ++i) {
            const qint64 newest = job->Logs.empty() ? 0 : job->Logs.front()->DATE;
            seen.insert(job->AID, newest);
            if (!job->DISABLED && (soonest == 0 || job->TIME_SCHEDULED_NEXT < soonest)) {
                soonest = job->TIME_SCHEDULED_NEXT;
                summary.next = shell::TraySummary::Next{QString::fromUtf8(job->NAME),
                                                        QString::fromUtf8(model_.NextRunText(*job))};
            }
            if (newest > latest) {
                latest = newest;
                summary.last = shell::TraySummary::Last{
                    QString::fromUtf8(job->NAME),
                    QString::fromUtf8(model_.Utility().formatTime(newest, utility::kListTimeFormat)),
                    job->Logs.front()->STATUS_LEVEL};
            }
            const auto before = newestLogSeen_.constFind(job->AID);
            // A job new since the last look has no earlier logs to compare with.
            const qint64 previous = before == newestLogSeen_.constEnd() ? newest : before.value();
            if (newest > previous && job->Logs.front()->STATUS_LEVEL == 2) {
                failed = job->AID;
                failedDate = newest;
                name = QString::fromUtf8(job->NAME);
            }
        }
        newestLogSeen_ = seen;
        traySummary_ = summary;
    }
    if (TrayIcon1) TrayIcon1->setToolTip(trayHint());
    if (!failed) return;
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
