// The log viewer's window: its controls, menus, keys and placement.
#include "dialogs/Form_ViewLog_Main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "engine/model.h"
#include "ui/icons.h"
#include "ui/settings.h"
#include "ui/window_helpers.h"
#include "ui/window_placement.h"

namespace {

// The base object name for viewers. Placement is read under names made from the object name, so
// viewers with different names keep separate placements.
const QString kViewerName = QStringLiteral("Form_ViewLog");

// Loads icons from the :/dialogs resource folder; for example, "viewlog-export" loads
// :/dialogs/viewlog-export.svg.
QIcon viewerIcon(const char* name) { return QIcon(QStringLiteral(":/dialogs/%1.svg").arg(QLatin1String(name))); }

}  // namespace

TForm_ViewLog::TForm_ViewLog(engine::Model& model, const engine::LogRow& log, QWidget* parent)
    : QMainWindow(parent), model_(model) {
    // A name that no open viewer is using, so two viewers open at once do not share one placement
    // entry.
    setObjectName(nextViewerName());
    // The window is deleted when it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Viewing Log"));
    setWindowIcon(ui::applicationIcon());

    // Actions are built first because the menus and toolbar add them, and the body comes before
    // the log is loaded because it creates RichEdit1 and feeder_.
    buildActions();
    buildMenus();
    buildToolbar();
    buildBody();
    resize(ui::designedSize(482), ui::designedSize(482));
    // Shared by every viewer; a stored maximised or minimised state is never applied.
    const ui::Settings settings;
    ui::restoreWindowPlacement(*this, false, settings);
    // The first viewer ever opened is not laid exactly over the main window, which a first
    // start centres the same way: it opens a step below and to the right of it.
    if (parent && !ui::readPlacement(settings, ui::placementName(objectName())).Stored) {
        // Only the right and bottom edges are checked, because moving 40 down and to the right of
        // the parent can only push the window past those edges.
        const QRect area = ui::nearestWorkArea(parent->geometry(), ui::screenWorkAreas());
        QRect rect(parent->geometry().topLeft() + QPoint(ui::designedSize(40), ui::designedSize(40)), size());
        if (!area.isEmpty()) {
            if (rect.right() > area.right()) rect.moveRight(area.right());
            if (rect.bottom() > area.bottom()) rect.moveBottom(area.bottom());
        }
        move(rect.topLeft());
    }

    // A window of its own with its own taskbar entry, as if its parent were the desktop: the
    // parent only ends its life with the main window's.
    if (parent) {
        // winId creates the native window so that windowHandle is not null; clearing its transient
        // parent then keeps it from being tied to the main window's.
        winId();
        if (QWindow* window = windowHandle()) window->setTransientParent(nullptr);
    }

    jobAid_ = log.jobAid;
    loadLog(log.date, log.statusLevel);
    checkStillThere();
}

// Nothing here may reach the model: with the main window as parent, a viewer still open at
// exit is destroyed after the model is gone.
TForm_ViewLog::~TForm_ViewLog() = default;

// Returns the first free name among Form_ViewLog, Form_ViewLog_1, Form_ViewLog_2 and so on; with
// the plain name and _1 taken, it gives Form_ViewLog_2. A name freed by a closed viewer is used
// again.
QString TForm_ViewLog::nextViewerName() {
    QStringList taken;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<TForm_ViewLog*>(widget)) taken << widget->objectName();
    if (!taken.contains(kViewerName)) return kViewerName;
    for (int n = 1;; ++n) {
        const QString name = kViewerName + QLatin1Char('_') + QString::number(n);
        if (!taken.contains(name)) return name;
    }
}

void TForm_ViewLog::buildActions() {
    // Each action is owned by the window and named, so it can be found by its object name.
    auto make = [this](const char* name, const QString& text, const QIcon& icon = QIcon()) {
        auto* action = new QAction(icon, text, this);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    tb_Export = make("tb_Export", QStringLiteral("Export to file"), viewerIcon("viewlog-export"));
    tb_Delete = make("tb_Delete", QStringLiteral("Delete"), ui::roleIcon(ui::kImageDeleteLog));
    tb_WordWrap = make("tb_WordWrap", QStringLiteral("Word wrap"), viewerIcon("viewlog-wrap"));
    tb_WordWrap->setCheckable(true);
    tb_Previous = make("tb_Previous", QStringLiteral("Previous"), viewerIcon("viewlog-previous"));
    tb_Next = make("tb_Next", QStringLiteral("Next"), viewerIcon("viewlog-next"));
    mm_Export = make("mm_Export", QStringLiteral("&Export"));
    mm_Delete = make("mm_Delete", QStringLiteral("&Delete"));
    mm_Delete->setShortcuts({QKeySequence(Qt::Key_Delete), QKeySequence(Qt::CTRL | Qt::Key_D)});
    mm_Close = make("mm_Close", QStringLiteral("&Close"));
    mm_Close->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
    mm_Copy = make("mm_Copy", QStringLiteral("&Copy"));
    mm_Copy->setShortcut(QKeySequence::Copy);
    mm_SelectAll = make("mm_SelectAll", QStringLiteral("Select &All"));
    mm_SelectAll->setShortcut(QKeySequence::SelectAll);
    pop_Copy = make("pop_Copy", QStringLiteral("&Copy"));
    pop_SelectAll = make("pop_SelectAll", QStringLiteral("&Select All"));
    ac_Maximise = make("ac_Maximise", QStringLiteral("Maximise"));
    ac_Maximise->setShortcut(QKeySequence(Qt::Key_F11));
    // Added to the window itself because it sits in no menu or toolbar; without this its F11
    // shortcut would never fire.
    addAction(ac_Maximise);

    connect(tb_Export, &QAction::triggered, this, &TForm_ViewLog::tb_ExportClick);
    connect(mm_Export, &QAction::triggered, this, &TForm_ViewLog::tb_ExportClick);
    connect(tb_Delete, &QAction::triggered, this, &TForm_ViewLog::tb_DeleteClick);
    connect(mm_Delete, &QAction::triggered, this, &TForm_ViewLog::tb_DeleteClick);
    connect(tb_WordWrap, &QAction::triggered, this, &TForm_ViewLog::tb_WordWrapClick);
    connect(tb_Previous, &QAction::triggered, this, &TForm_ViewLog::tb_PreviousClick);
    connect(tb_Next, &QAction::triggered, this, &TForm_ViewLog::tb_NextClick);
    connect(mm_Close, &QAction::triggered, this, &QWidget::close);
    connect(ac_Maximise, &QAction::triggered, this, &TForm_ViewLog::toggleMaximised);
    // The menu and popup entries do the same thing; the popup has actions of its own, so its items
    // show no shortcut.
    for (QAction* copy : {mm_Copy, pop_Copy})
        connect(copy, &QAction::triggered, this, [this] { RichEdit1->copy(); });
    for (QAction* all : {mm_SelectAll, pop_SelectAll})
        connect(all, &QAction::triggered, this, [this] { RichEdit1->selectAll(); });
}

void TForm_ViewLog::buildMenus() {
    // Alt+F and Alt+E open the menus, as in the main window.
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mm_File"));
    file->addAction(mm_Export);
    file->addSeparator();
    file->addAction(mm_Delete);
    file->addSeparator();
    file->addAction(mm_Close);
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("mm_Edit"));
    edit->addAction(mm_Copy);
    edit->addAction(mm_SelectAll);

    pum_Log = new QMenu(this);
    pum_Log->setObjectName(QStringLiteral("pum_Log"));
    pum_Log->addAction(pop_Copy);
    pum_Log->addAction(pop_SelectAll);
}

void TForm_ViewLog::buildToolbar() {
    ToolBar_Log = new QToolBar(QStringLiteral("Toolbar"), this);
    ToolBar_Log->setObjectName(QStringLiteral("ToolBar_Log"));
    ToolBar_Log->setMovable(false);
    ToolBar_Log->setFloatable(false);
    ToolBar_Log->setIconSize(QSize(20, 20));
    // Together with the window's context menu being off, this leaves no way to hide the toolbar,
    // and setMovable(false) keeps it in place.
    ToolBar_Log->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    addToolBar(Qt::TopToolBarArea, ToolBar_Log);
    // A nullptr entry stands for a separator.
    const QList<QAction*> buttons = {tb_Export, nullptr, tb_Delete, nullptr, tb_WordWrap, nullptr, tb_Previous, tb_Next};
    for (QAction* action : buttons) {
        if (!action) {
            ToolBar_Log->addSeparator();
            continue;
        }
        action->setToolTip(action->text());
        ToolBar_Log->addAction(action);
        QWidget* button = ToolBar_Log->widgetForAction(action);
        // Each button is named after its action with "_button" appended, so it can be found on its
        // own.
        button->setObjectName(action->objectName() + QStringLiteral("_button"));
        button->setFixedSize(28, 27);  // room around the 20 x 20 pictures, as designed
    }
}

void TForm_ViewLog::buildBody() {
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);

    gb_Info = new QGroupBox(body);
    gb_Info->setObjectName(QStringLiteral("gb_Info"));
    auto* info = new QHBoxLayout(gb_Info);
    info->setContentsMargins(6, 6, 6, 6);
    Image1 = new QLabel(gb_Info);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(20, 20);
    lb_Info = new QLabel(QStringLiteral("Information about this log"), gb_Info);
    lb_Info->setObjectName(QStringLiteral("lb_Info"));
    lb_Info->setTextInteractionFlags(Qt::TextSelectableByMouse);
    info->addWidget(Image1);
    info->addWidget(lb_Info, 1);
    // A fixed height, so the log text takes all the extra room.
    gb_Info->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(gb_Info);

    RichEdit1 = new QPlainTextEdit(body);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    // Read-only, yet a reader still pages and selects with the keyboard.
    RichEdit1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The text starts unwrapped, matching the word wrap button, which starts unchecked.
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit1->setUndoRedoEnabled(false);
    RichEdit1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RichEdit1, &QPlainTextEdit::customContextMenuRequested, this,
            [this](const QPoint& at) { pum_Log->popup(RichEdit1->viewport()->mapToGlobal(at)); });
    layout->addWidget(RichEdit1, 1);
    setCentralWidget(body);

    TntStatusBar1 = new QStatusBar(this);
    TntStatusBar1->setObjectName(QStringLiteral("TntStatusBar1"));
    setStatusBar(TntStatusBar1);

    feeder_ = new QTimer(this);
    // An interval of 0 fires as soon as the event loop has no other events, and each timeout runs
    // feedNextSlice once.
    feeder_->setInterval(0);
    connect(feeder_, &QTimer::timeout, this, &TForm_ViewLog::feedNextSlice);
}

void TForm_ViewLog::toggleMaximised() {
    if (isMaximized()) showNormal();
    else showMaximized();
}

void TForm_ViewLog::closeEvent(QCloseEvent* event) {
    // Stopping the feeder first means no more timeouts run once the window is closing; the
    // placement is saved on every close.
    feeder_->stop();
    ui::Settings settings;
    ui::saveWindowPlacement(*this, settings);
    QMainWindow::closeEvent(event);
}
