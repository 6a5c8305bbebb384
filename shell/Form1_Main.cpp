/*
 * Builds the main window's actions, menus, lists, toolbars and tray icon, and runs its start-up
 * and the end of its work. The constructor creates the actions first, then the menus that hold
 * them, then the two lists with the log page and its toolbar, then the toolbars; each command's
 * menu item, pop-up item and toolbar button call one shared handler. start() loads options and
 * placement, binds the model to the controller and to notifier_, opens the catalogue and starts
 * the scheduler. showAtStart() then shows the window and posts NOTIFY_WINDOW_SHOWN, and
 * FinishStartup re-applies the stored bar settings and picks a first job. The destructor stops the
 * controller within a bound before the lists drop their models.
 */
#include "shell/Form1_Main.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "shell/bounded_stop.h"
#include "shell/catalogue_check.h"
#include "shell/desktop_notifications.h"
#include "shell/empty_job_hint.h"
#include "shell/job_list_model.h"
#include "shell/log_list_model.h"
#include "shell/window_notifier.h"
#include "ui/icons.h"
#include "ui/settings.h"
#include "ui/window_helpers.h"
#include "ui/window_placement.h"

namespace {

// Creates an action owned by owner and named objectName; an image below zero, the default, leaves
// it without an icon.
QAction* makeAction(QObject* owner, const char* objectName, const QString& text, int image = -1) {
    auto* action = new QAction(text, owner);
    action->setObjectName(QString::fromLatin1(objectName));
    if (image >= 0) action->setIcon(ui::roleIcon(image));
    return action;
}

}  // namespace

TForm1::TForm1(const StartOptions& options, QWidget* parent)
    : QMainWindow(parent),
      start_(options),
      notifier_(new shell::WindowNotifier(this)),
      desktopNotices_(new shell::DesktopNotifications(QDBusConnection::sessionBus(), this)),
      controller_(options.schedulerPeriod) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Strandkeep"));
    setWindowIcon(ui::applicationIcon());
    resize(ui::designedSize(604), ui::designedSize(658));
    options_.SortColumn.clear();

    // Order matters: buildMenus needs the actions, and buildLists creates ToolBar_Log, which
    // buildToolbars fills, so buildToolbars must come after buildLists.
    buildActions();
    buildMenus();
    buildLists();
    buildToolbars();
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setSizeGripEnabled(true);

    // Ticks once a second into Timer1Timer; it is created but not started here, so timerActive()
    // is false until it is started.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    buildTray();
    connectKeys();
    connect(notifier_, &shell::WindowNotifier::noticed, this, &TForm1::AppMessage);
    // A click on a desktop notification opens the log of the failed run it names.
    connect(desktopNotices_, &shell::DesktopNotifications::openLogRequested, this, &TForm1::openFailedLog);
    // Sets the first enabled state of the menu items, before any job is selected.
    MenuItemsEnable();
    MenuItemsLogsEnable();
}

TForm1::~TForm1() {
    // The controller's threads end before the window that receives their notifications.
    if (started_ && !exiting_ && !shell::stopWithin(controller_, start_.stopBound)) {
        model_.RecordCutOffRuns(std::chrono::milliseconds(500));
        shell::endWithoutFreeing();
    }
    // Only where a test chose not to end the process: the abandoned stop is waited for here.
    if (stopping_.valid()) stopping_.wait();
    // The model drops the window's notifier and the views drop jobs_ and logs_ before the members
    // themselves are destroyed.
    model_.SetWindow(nullptr);
    lv_Jobs->setModel(nullptr);
    lv_Logs->setModel(nullptr);
}

void TForm1::buildActions() {
    mm_NewJob = makeAction(this, "mm_NewJob", QStringLiteral("&New Job"), ui::kImageNewJob);
    mm_EditJob = makeAction(this, "mm_EditJob", QStringLiteral("&Edit Job"), ui::kImageEdit);
    mm_DeleteJob = makeAction(this, "mm_DeleteJob", QStringLiteral("&Delete Job"), ui::kImageDelete);
    mm_RunNow = makeAction(this, "mm_RunNow", QStringLiteral("&Run Now"), ui::kImageRun);
    mm_StopJob = makeAction(this, "mm_StopJob", QStringLiteral("Sto&p Job"), ui::kImageStop);
    mm_Preview = makeAction(this, "mm_Preview", QStringLiteral("Pre&view..."));
    mm_Exit = makeAction(this, "mm_Exit", QStringLiteral("E&xit"));
    // Toolbar and Status Bar are checkable and start checked with a check-mark icon; FinishStartup
    // and the click handlers keep the icon and the check in step.
    mm_Toolbar = makeAction(this, "mm_Toolbar", QStringLiteral("&Toolbar"), ui::kImageCheck);
    mm_StatusBar = makeAction(this, "mm_StatusBar", QStringLiteral("Status &Bar"), ui::kImageCheck);
    mm_Toolbar->setCheckable(true);
    mm_Toolbar->setChecked(true);
    mm_StatusBar->setCheckable(true);
    mm_StatusBar->setChecked(true);
    mm_Refresh = makeAction(this, "mm_Refresh", QStringLiteral("&Refresh"));
    mm_HelpTopics = makeAction(this, "mm_HelpTopics", QStringLiteral("&Help Topics"), ui::kImageHelp);
    mm_About = makeAction(this, "mm_About", QStringLiteral("&About"));

    pop_RunNow = makeAction(this, "pop_RunNow", QStringLiteral("Run Now"), ui::kImageRun);
    pop_Stop = makeAction(this, "pop_Stop", QStringLiteral("Stop"), ui::kImageStop);
    pop_Preview = makeAction(this, "pop_Preview", QStringLiteral("Preview..."));
    pop_Edit = makeAction(this, "pop_Edit", QStringLiteral("Edit"), ui::kImageEdit);
    pop_Delete = makeAction(this, "pop_Delete", QStringLiteral("Delete"), ui::kImageDelete);
    mm_Restore = makeAction(this, "mm_Restore", QStringLiteral("Re&store..."), ui::kImageViewLog);
    pop_Restore = makeAction(this, "pop_Restore", QStringLiteral("Restore..."), ui::kImageViewLog);
    pop_ViewLog = makeAction(this, "pop_ViewLog", QStringLiteral("View Log"), ui::kImageViewLog);
    pop_DeleteLog = makeAction(this, "pop_DeleteLog", QStringLiteral("Delete Log"), ui::kImageDeleteLog);

    // Stop is Ctrl+T, beside Run's Ctrl+R; Esc stays with the status bar.
    mm_NewJob->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    mm_RunNow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    mm_StopJob->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    // The window-wide context lets these keys work from any child widget, because the actions are
    // added to the window itself below.
    for (QAction* a : {mm_NewJob, mm_RunNow, mm_StopJob}) a->setShortcutContext(Qt::WindowShortcut);
    // The pop-up items show the same keys; the window's own actions carry them.
    pop_RunNow->setShortcut(mm_RunNow->shortcut());
    pop_Stop->setShortcut(mm_StopJob->shortcut());
    // WidgetShortcut keeps the copied keys from being a second window-wide binding of the same
    // sequence, which Qt would treat as ambiguous.
    for (QAction* a : {pop_RunNow, pop_Stop}) a->setShortcutContext(Qt::WidgetShortcut);
    addActions({mm_NewJob, mm_RunNow, mm_StopJob});

    connect(mm_NewJob, &QAction::triggered, this, &TForm1::b_NewJobClick);
    // The main-menu action and the pop-up action of each command share one handler.
    for (QAction* a : {mm_EditJob, pop_Edit}) connect(a, &QAction::triggered, this, &TForm1::b_EditJobClick);
    for (QAction* a : {mm_DeleteJob, pop_Delete}) connect(a, &QAction::triggered, this, &TForm1::b_DeleteJobClick);
    for (QAction* a : {mm_RunNow, pop_RunNow}) connect(a, &QAction::triggered, this, &TForm1::b_RunJobClick);
    for (QAction* a : {mm_StopJob, pop_Stop}) connect(a, &QAction::triggered, this, &TForm1::b_StopJobClick);
    for (QAction* a : {mm_Preview, pop_Preview}) connect(a, &QAction::triggered, this, &TForm1::b_PreviewClick);
    // Exit from the menu goes through exitProgram, as the tray's Exit does.
    connect(mm_Exit, &QAction::triggered, this, &TForm1::exitProgram);
    connect(mm_Toolbar, &QAction::triggered, this, &TForm1::mm_ToolbarClick);
    connect(mm_StatusBar, &QAction::triggered, this, &TForm1::mm_StatusBarClick);
    connect(mm_HelpTopics, &QAction::triggered, this, &TForm1::b_HelpClick);
    connect(mm_About, &QAction::triggered, this, &TForm1::b_AboutClick);
    connect(pop_ViewLog, &QAction::triggered, this, &TForm1::b_ViewLogClick);
    for (QAction* a : {mm_Restore, pop_Restore}) connect(a, &QAction::triggered, this, &TForm1::b_RestoreClick);
    connect(pop_DeleteLog, &QAction::triggered, this, &TForm1::b_DeleteLogsClick);
}

void TForm1::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mm_File"));
    file->addAction(mm_NewJob);
    file->addAction(mm_EditJob);
    file->addSeparator();
    file->addAction(mm_DeleteJob);
    file->addSeparator();
    file->addAction(mm_RunNow);
    file->addAction(mm_StopJob);
    file->addAction(mm_Preview);
    file->addSeparator();
    file->addAction(mm_Restore);
    file->addSeparator();
    file->addAction(mm_Exit);
    // The enabling rule runs whenever the main menu is opened, as it ran when it changed.
    connect(file, &QMenu::aboutToShow, this, &TForm1::MenuItemsEnable);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("mm_View"));
    view->addAction(mm_Toolbar);
    view->addAction(mm_StatusBar);
    view->addSeparator();
    view->addAction(mm_Refresh);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mm_Help"));
    help->addAction(mm_HelpTopics);
    help->addAction(mm_About);

    // Pop-up menus owned by the window; the lists' context-menu requests in buildLists show them.
    pum_Jobs = new QMenu(this);
    pum_Jobs->setObjectName(QStringLiteral("pum_Jobs"));
    pum_Jobs->addAction(pop_RunNow);
    pum_Jobs->addAction(pop_Stop);
    pum_Jobs->addAction(pop_Preview);
    pum_Jobs->addSeparator();
    pum_Jobs->addAction(pop_Edit);
    pum_Jobs->addAction(pop_Delete);
    pum_Jobs->addSeparator();
    pum_Jobs->addAction(pop_Restore);
    // The jobs pop-up re-runs the same enabling rule as the File menu each time it opens.
    connect(pum_Jobs, &QMenu::aboutToShow, this, &TForm1::MenuItemsEnable);

    pum_Logs = new QMenu(this);
    pum_Logs->setObjectName(QStringLiteral("pum_Logs"));
    pum_Logs->addAction(pop_ViewLog);
    pum_Logs->addAction(pop_DeleteLog);
    // The logs pop-up has its own rule, covering only the log actions.
    connect(pum_Logs, &QMenu::aboutToShow, this, &TForm1::MenuItemsLogsEnable);
}

void TForm1::buildToolbars() {
    ToolBar_Main = new QToolBar(QStringLiteral("Toolbar"), this);
    ToolBar_Main->setObjectName(QStringLiteral("ToolBar_Main"));
    ToolBar_Main->setMovable(false);
    ToolBar_Main->setFloatable(false);
    ToolBar_Main->setIconSize(QSize(20, 20));
    // Hiding the toggle action and turning off the window's context menu leave mm_Toolbar as the
    // only way to show or hide the toolbar, so options_.ShowToolbar stays in step with it.
    ToolBar_Main->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    addToolBar(Qt::TopToolBarArea, ToolBar_Main);

    // Toolbar buttons are never disabled; their handlers cope with any selection.
    struct Button {
        const char* name;
        int image;
        const char* hint;
        void (TForm1::*handler)();
    };
    const Button main[] = {
        {"tb_NewJob", ui::kImageNewJob, "Create a new Job", &TForm1::b_NewJobClick},
        {"tb_EditJob", ui::kImageEdit, "Edit a Job", &TForm1::b_EditJobClick},
        {"tb_DeleteJob", ui::kImageDelete, "Delete selected Jobs", &TForm1::b_DeleteJobClick},
        {"tb_RunNow", ui::kImageRun, "Run selected Jobs now", &TForm1::b_RunJobClick},
        {"tb_StopJob", ui::kImageStop, "Stop selected Jobs", &TForm1::b_StopJobClick},
        {"tb_Help", ui::kImageHelp, "Help Topics", &TForm1::b_HelpClick},
    };
    int count = 0;
    for (const Button& b : main) {
        QAction* action = ToolBar_Main->addAction(ui::roleIcon(b.image), QString::fromLatin1(b.hint));
        action->setObjectName(QString::fromLatin1(b.name) + QStringLiteral("_action"));
        action->setToolTip(QString::fromLatin1(b.hint));
        // The tool button itself also gets the name, so it can be found as a widget and not only
        // as an action.
        ToolBar_Main->widgetForAction(action)->setObjectName(QString::fromLatin1(b.name));
        connect(action, &QAction::triggered, this, b.handler);
        // Separators fall after the third and fifth buttons: count 3 follows Delete and count 5
        // follows Stop, which gives New/Edit/Delete | Run/Stop | Help.
        if (++count == 3 || count == 5) ToolBar_Main->addSeparator();
    }

    const Button log[] = {
        {"tb_ViewLog", ui::kImageViewLog, "View Log", &TForm1::b_ViewLogClick},
        {"tb_DeleteLog", ui::kImageDeleteLog, "Delete selected Logs", &TForm1::b_DeleteLogsClick},
    };
    // ToolBar_Log was created in buildLists, which the constructor runs first; the log buttons get
    // no separators.
    for (const Button& b : log) {
        QAction* action = ToolBar_Log->addAction(ui::roleIcon(b.image), QString::fromLatin1(b.hint));
        action->setObjectName(QString::fromLatin1(b.name) + QStringLiteral("_action"));
        action->setToolTip(QString::fromLatin1(b.hint));
        ToolBar_Log->widgetForAction(action)->setObjectName(QString::fromLatin1(b.name));
        connect(action, &QAction::triggered, this, b.handler);
    }
}

void TForm1::buildLists() {
    // Both lists share one setup: flat rows, whole-row multi-selection, no in-place editing, a
    // custom context menu and movable columns.
    auto makeList = [this](const char* name) {
        auto* list = new QTreeView;
        list->setObjectName(QString::fromLatin1(name));
        list->setRootIsDecorated(false);
        list->setItemsExpandable(false);
        list->setUniformRowHeights(true);
        list->setAllColumnsShowFocus(true);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        list->setIconSize(QSize(20, 20));
        list->header()->setStretchLastSection(true);
        list->header()->setSectionsMovable(true);
        // Key events go to the list and mouse events to its viewport, so both carry this window's
        // event filter.
        list->installEventFilter(this);
        list->viewport()->installEventFilter(this);
        return list;
    };
    lv_Jobs = makeList("lv_Jobs");
    jobs_ = new shell::JobListModel(model_, this);
    lv_Jobs->setModel(jobs_);
    lv_Jobs->setColumnWidth(0, ui::designedSize(200));
    lv_Jobs->setColumnWidth(1, ui::designedSize(150));
    // A hint placed over the job list; its request opens the new-job editor.
    emptyHint_ = new shell::EmptyJobHint(*lv_Jobs);
    connect(emptyHint_, &shell::EmptyJobHint::newJobRequested, this, &TForm1::b_NewJobClick);

    lv_Logs = makeList("lv_Logs");
    logs_ = new shell::LogListModel(model_, this);
    lv_Logs->setModel(logs_);
    lv_Logs->setColumnWidth(0, ui::designedSize(350));
    lv_Logs->setColumnWidth(1, ui::designedSize(150));

    // Does nothing while restoringSelection_ is set. With two or more rows no single job is
    // selected. With exactly one row, that row's data is taken as the job's AID: a row whose Data
    // holds 42 selects job 42.
    connect(lv_Jobs->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (restoringSelection_) return;
        const int selected = selectedJobCount();
        if (selected >= 2) {
            setSelectedJob(std::nullopt);
            setStatusText(QStringLiteral("Selecting ..."));
        } else if (selected == 1) {
            QList<ui::stLVSelected> rows;
            ui::getSelectedItems(*lv_Jobs, rows);
            setSelectedJob(rows.front().Data.toLongLong());
        } else {
            setSelectedJob(std::nullopt);
        }
        // The keys of Run and Stop follow the selection, whether made by mouse or keyboard.
        MenuItemsEnable();
    });
    connect(lv_Logs->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!restoringSelection_) MenuItemsLogsEnable();
    });
    connect(lv_Jobs, &QTreeView::doubleClicked, this, [this] { b_EditJobClick(); });
    connect(lv_Logs, &QTreeView::doubleClicked, this, [this] { b_ViewLogClick(); });
    // The requested point is in viewport coordinates, so it is mapped from the viewport to place
    // the pop-up at the cursor.
    connect(lv_Jobs, &QTreeView::customContextMenuRequested, this,
            [this](const QPoint& at) { pum_Jobs->popup(lv_Jobs->viewport()->mapToGlobal(at)); });
    connect(lv_Logs, &QTreeView::customContextMenuRequested, this,
            [this](const QPoint& at) { pum_Logs->popup(lv_Logs->viewport()->mapToGlobal(at)); });

    // A tab widget with a single Logs page, which holds the log toolbar above the log list.
    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setFocusPolicy(Qt::NoFocus);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet_Logs"));
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(2, 2, 2, 2);
    pageLayout->setSpacing(2);
    ToolBar_Log = new QToolBar(page);
    ToolBar_Log->setObjectName(QStringLiteral("ToolBar_Log"));
    ToolBar_Log->setIconSize(QSize(20, 20));
    pageLayout->addWidget(ToolBar_Log);
    pageLayout->addWidget(lv_Logs);
    PageControl1->addTab(page, QStringLiteral("Logs"));
    PageControl1->setCurrentIndex(0);

    Splitter1 = new QSplitter(Qt::Vertical);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(5);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(lv_Jobs);
    Splitter1->addWidget(PageControl1);
    // On resize only the log page grows while the job list keeps its height, and neither pane can
    // be collapsed to nothing.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    setCentralWidget(Splitter1);
}

void TForm1::buildTray() {
    // Without a notification area TrayIcon1 stays null; showAtStart checks it before showing the
    // icon.
    if (!start_.trayAvailable) return;
    TrayIcon1 = new QSystemTrayIcon(ui::roleIcon(ui::kImageTray), this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->setToolTip(QStringLiteral("Strandkeep"));
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pum_Tray"));
    QAction* open = menu->addAction(QStringLiteral("Open Strandkeep"));
    open->setObjectName(QStringLiteral("pop_OpenStrandkeep"));
    menu->addSeparator();
    QAction* exit = menu->addAction(QStringLiteral("Exit"));
    exit->setObjectName(QStringLiteral("pop_TrayExit"));
    connect(open, &QAction::triggered, this, &TForm1::bringToFront);
    connect(exit, &QAction::triggered, this, &TForm1::exitProgram);
    TrayIcon1->setContextMenu(menu);
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A double click as on the original desktop; most Linux trays send a single click.
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) bringToFront();
    });
    // Clicking a tray message shows the failed job recorded in failedJobAid_, or only raises the
    // window when none is recorded.
    connect(TrayIcon1, &QSystemTrayIcon::messageClicked, this, [this] {
        if (failedJobAid_) showFailureForJob(*failedJobAid_);
        else bringToFront();
    });
}

bool TForm1::start() {
    // Create handler: options and placement first, then the model, the jobs and the scheduler.
    const ui::Settings settings;
    options_.AppWindow = this;
    ui::loadOptions(settings, options_);
    // The restored state is kept in startState_ so that showAtStart can decide whether to start
    // minimised.
    startState_ = ui::restoreWindowPlacement(*this, true, settings);
    applyColumnWidths(lv_Jobs, ui::columnWidths(options_.JobColumns));
    applyColumnWidths(lv_Logs, ui::columnWidths(options_.LogColumns));
    // The job pane gets the stored height and the log pane the rest, each at least 1. With a
    // window height of 658 and a stored 200, the sizes are 200 and 458; a stored 900 gives 900 and
    // 1.
    Splitter1->setSizes({std::max(1, options_.SizerLeftPane), std::max(1, height() - options_.SizerLeftPane)});

    controller_.Attach(model_);
    model_.SetWindow(notifier_);
    const engine::CommandResult opened = model_.openCatalogue();
    // On failure the window is taken off the model again, started_ stays false and the scheduler
    // never starts, so the destructor has nothing to stop.
    if (!opened.ok()) {
        catalogueError_ = shell::catalogueLoadError(opened);
        model_.SetWindow(nullptr);
        return false;
    }
    resetJobList();
    refreshTraySummary();
    controller_.StartScheduler();
    // started_ tells the destructor that there is a running controller to stop.
    started_ = true;
    return true;
}

void TForm1::showAtStart() {
    ToolBar_Main->setVisible(options_.ShowToolbar != 0);
    statusBar()->setVisible(options_.ShowStatusbar != 0);
    const bool minimised = start_.hidden || startState_ == ui::kStateMinimised;
    // With a tray, a minimised start shows no window at all, and the tray icon is the way back to
    // it.
    if (minimised && start_.trayAvailable) {
        // Hidden in the notification area; a stored minimised state is kept for the next exit.
        if (startState_ == ui::kStateMinimised) setWindowState(windowState() | Qt::WindowMinimized);
    } else if (minimised) {
        // No notification area: never hide the only window; keep its taskbar entry.
        showMinimized();
    } else {
        show();
    }
    // The icon is shown only when it exists, and the shown notice is posted last, after the
    // window's state is set.
    if (TrayIcon1) TrayIcon1->show();
    notifier_->post(engine::NOTIFY_WINDOW_SHOWN);
}

void TForm1::FinishStartup() {
    ToolBar_Main->setVisible(options_.ShowToolbar != 0);
    statusBar()->setVisible(options_.ShowStatusbar != 0);
    // The actions start checked with a check icon, so a stored hidden setting must clear both.
    if (options_.ShowToolbar == 0) {
        mm_Toolbar->setChecked(false);
        mm_Toolbar->setIcon(QIcon());
    }
    if (options_.ShowStatusbar == 0) {
        mm_StatusBar->setChecked(false);
        mm_StatusBar->setIcon(QIcon());
    }
    // With jobs but no selection, the first row is selected and handled as a click on the job
    // list.
    if (selectedJobCount() == 0 && jobs_->rowCount() > 0) {
        selectJobRow(0);
        lv_JobsClick();
    }
}

void TForm1::mm_ToolbarClick() {
    // The action has already flipped its check.
    const bool on = mm_Toolbar->isChecked();
    mm_Toolbar->setIcon(on ? ui::roleIcon(ui::kImageCheck) : QIcon());
    ToolBar_Main->setVisible(on);
    // Kept in options_ as 0 or 1, the form that showAtStart and FinishStartup test.
    options_.ShowToolbar = on ? 1 : 0;
}

// Follows the same pattern as mm_ToolbarClick, for the status bar.
void TForm1::mm_StatusBarClick() {
    const bool on = mm_StatusBar->isChecked();
    mm_StatusBar->setIcon(on ? ui::roleIcon(ui::kImageCheck) : QIcon());
    statusBar()->setVisible(on);
    options_.ShowStatusbar = on ? 1 : 0;
}

// Stored widths beyond the model's columns are ignored, and missing widths leave the defaults:
// with 3 columns and stored 200,150,90, only columns 0 and 1 are set and the 90 is dropped.
void TForm1::applyColumnWidths(QTreeView* list, const QList<int>& widths) {
    // The last column stretches to the list's edge; its stored width is only what was left.
    for (int column = 0; column < widths.size() && column + 1 < list->model()->columnCount(); ++column)
        list->setColumnWidth(column, widths[column]);
}

// Reads every column, the stretched last one included, and turns the widths into text through
// ui::columnWidthsText.
QString TForm1::columnWidthsOf(const QTreeView* list) const {
    QList<int> widths;
    for (int column = 0; column < list->model()->columnCount(); ++column) widths << list->columnWidth(column);
    return ui::columnWidthsText(widths);
}

bool TForm1::timerActive() const { return Timer1->isActive(); }

// showMessage without a timeout keeps the text until it is replaced or cleared.
void TForm1::setStatusText(const QString& text) { statusBar()->showMessage(text); }
