#pragma once

#include <QHash>
#include <QMainWindow>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "engine/controller.h"
#include "engine/model.h"
#include "shell/tray_summary.h"
#include "store/records.h"
#include "ui/options.h"

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeView;

namespace shell {
class DesktopNotifications;
class EmptyJobHint;
class JobListModel;
class LogListModel;
class WindowNotifier;
}  // namespace shell

// The main window: the jobs with their state and next run, the run logs of the selected job,
// every command on them, the tray icon, and the reactions to the model's notifications. It
// owns the model and the controller; it keeps no job data of its own.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    struct StartOptions {
        bool hidden = false;          // --hidden: start in the tray (minimised where there is none)
        bool trayAvailable = false;   // the desktop has a notification area
        std::chrono::milliseconds schedulerPeriod{5000};
        std::chrono::milliseconds stopBound{10000};  // longest wait for a stuck worker at exit
        // How the process ends when a run did not stop within the bound (after its cut-off
        // log was written); empty: shell::endWithoutFreeing. Tests record the status instead.
        std::function<void(int status)> endProcess;
    };

    explicit TForm1(const StartOptions& options, QWidget* parent = nullptr);
    ~TForm1() override;

    // The create handler's work: options, placement, the model bound to the controller and to
    // this window, the jobs loaded, the scheduler started. False when the catalogue could not
    // be opened or loaded; catalogueError() then says why (with its path) and nothing was started.
    bool start();
    QString catalogueError() const { return catalogueError_; }
    // Shows the window as stored (or in the tray for --hidden / a stored minimised state) and
    // queues the rest of start-up.
    void showAtStart();

    // Restores the window and brings it to the foreground (tray, second copy, a notification).
    void bringToFront();
    // The safe end: placement and options saved, every run told to stop and waited for (each
    // writes its log), at most stopBound; then exited() is emitted. Idempotent.
    void exitProgram();
    // Whether the last exit ended every thread in time.
    bool stoppedCleanly() const { return stoppedCleanly_; }

    engine::Model& model() { return model_; }
    engine::Controller& controller() { return controller_; }
    std::optional<std::int64_t> selectedJob() const { return selectedJobAid_; }
    bool timerActive() const;
    int trayImage() const { return trayRole_; }
    QString trayHint() const;
    bool trayAvailable() const { return start_.trayAvailable; }
    const ui::Options& options() const { return options_; }

    // Commands, each shared by its menu item, pop-up item, toolbar button and keys.
    void b_NewJobClick();
    void b_EditJobClick();
    void b_DeleteJobClick();
    void b_RunJobClick();
    void b_StopJobClick();
    // A preview of the selected job: what a run would copy and delete, not modal.
    void b_PreviewClick();
    void b_ViewLogClick();
    void b_RestoreClick();
    void b_DeleteLogsClick();
    void b_HelpClick();
    void b_AboutClick();
    void mm_ToolbarClick();
    void mm_StatusBarClick();

    void MenuItemsEnable();
    void MenuItemsLogsEnable();
    void lv_JobsClick();
    void lv_LogsClick();

    // What the model posts reaches here on the window's thread.
    void AppMessage(const engine::JobNotice& notice);
    void FinishStartup();
    void Timer1Timer();

signals:
    // The window has ended its work; the program's event loop may end.
    void exited();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Hook points of the dialogs, each in a file of its own (form1_open_*.cpp).
    // The job editor, modal: job is null for a new job (the editor creates it, adds it to the
    // model and returns it through job; on cancel it has removed it again). QDialog::Accepted
    // on OK.
    // The editor stores the job itself; aid is 0 for a new job and then becomes its AID when
    // it was saved.
    int openJobEditor(std::int64_t& aid);
    // A log viewer on the log, not modal, a child of this window.
    void openLogViewer(const engine::LogRow& log);
    // Open log viewers look their log up again: called after jobs or logs were deleted here.
    void tellLogViewers();
    void openAboutBox();
    void openRestoreWindow(std::int64_t jobAid);
    // The preview window of the job, not modal, a child of this window.
    void openPreview(std::int64_t aid);

    void buildActions();
    void buildMenus();
    void buildToolbars();
    void buildLists();
    void buildTray();
    void connectKeys();

    int selectedJobCount() const;
    void setSelectedJob(std::optional<std::int64_t> aid);
    void setStatusText(const QString& text);
    void selectJobRow(int row);
    void resetJobList();
    void resetLogList();
    void setTrayImage(int role);
    void applyJobNotice(const engine::JobNotice& notice);
    bool anyJobBusy() const;
    void noticeFailedRun(const engine::JobRow& job, std::int64_t failedDate);
    void refreshTraySummary();
    void tellCatalogueBusy(const engine::CommandResult& result);
    void clearFailureNotice();
    void showFailureForJob(std::int64_t aid);
    void openFailedLog(std::int64_t aid, std::int64_t date);
    bool handleListKey(QTreeView* list, QKeyEvent* key);
    void openListPopup(QTreeView* list);
    void saveViewState();
    void applyColumnWidths(QTreeView* list, const QList<int>& widths);
    QString columnWidthsOf(const QTreeView* list) const;

    StartOptions start_;
    ui::Options options_;
    engine::Model model_;
    shell::WindowNotifier* notifier_;
    shell::DesktopNotifications* desktopNotices_;
    std::optional<std::int64_t> selectedJobAid_;
    QString statusFallback_;
    QString catalogueError_;
    int startState_ = 0;
    bool started_ = false;
    bool exiting_ = false;
    bool stoppedCleanly_ = true;
    std::shared_future<void> stopping_;  // the exit's stop, ready when it ended
    bool restoringSelection_ = false;

    QTreeView* lv_Jobs = nullptr;
    QTreeView* lv_Logs = nullptr;
    QSplitter* Splitter1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QToolBar* ToolBar_Main = nullptr;
    QToolBar* ToolBar_Log = nullptr;
    QTimer* Timer1 = nullptr;
    shell::JobListModel* jobs_ = nullptr;
    shell::LogListModel* logs_ = nullptr;
    shell::EmptyJobHint* emptyHint_ = nullptr;

    QMenu* pum_Jobs = nullptr;
    QMenu* pum_Logs = nullptr;
    QAction* mm_NewJob = nullptr;
    QAction* mm_EditJob = nullptr;
    QAction* mm_DeleteJob = nullptr;
    QAction* mm_RunNow = nullptr;
    QAction* mm_StopJob = nullptr;
    QAction* mm_Restore = nullptr;
    QAction* mm_Preview = nullptr;
    QAction* mm_Exit = nullptr;
    QAction* mm_Toolbar = nullptr;
    QAction* mm_StatusBar = nullptr;
    QAction* mm_Refresh = nullptr;
    QAction* mm_HelpTopics = nullptr;
    QAction* mm_About = nullptr;
    QAction* pop_RunNow = nullptr;
    QAction* pop_Stop = nullptr;
    QAction* pop_Preview = nullptr;
    QAction* pop_Edit = nullptr;
    QAction* pop_Delete = nullptr;
    QAction* pop_Restore = nullptr;
    QAction* pop_ViewLog = nullptr;
    QAction* pop_DeleteLog = nullptr;

    QSystemTrayIcon* TrayIcon1 = nullptr;
    int trayRole_ = 11;
    std::optional<std::int64_t> failedJobAid_;
    QString failedJobName_;
    // Without a tray the status bar tells a failed run, until the user clicks in the job list
    // or presses Esc; state changes do not wipe it.
    QString failureStatusText_;
    shell::TraySummary traySummary_;

    // Last, so it is destroyed first: its threads end before the model and this window go.
    engine::Controller controller_;
};
