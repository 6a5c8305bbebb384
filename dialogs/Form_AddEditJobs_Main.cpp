/*
 * A modal job editor built from three tab pages: General with a locations list, Scripting, and
 * Schedule. Every edit control is wired to OnChangeOccur, and a key filter routes keys to the same
 * handlers as the buttons. On first show FormShow creates or fetches the draft, fences an existing
 * job through model.beginEditing, fills the controls and snapshots what they showed. Location add,
 * edit and delete act on the draft through TForm_AddEditLocations and LocationListModel. Cancel,
 * Esc and destruction all go through endFence, which releases a held fence once.
 */
#include "dialogs/Form_AddEditJobs_Main.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>


#include "dialogs/Form_AddEditLocations_Main.h"
#include "dialogs/editor_controls.h"
#include "dialogs/editor_keys.h"
#include "dialogs/editor_support.h"
#include "dialogs/record_list_models.h"
#include "dialogs/schedule_times.h"
#include "ui/icons.h"
#include "ui/message_box.h"
#include "ui/window_helpers.h"

using namespace dialogs;

// Nothing is read from the model here; the draft is loaded only when the dialog is first shown.
TForm_AddEditJobs::TForm_AddEditJobs(QWidget* owner, engine::Model& model, std::int64_t aid)
    : QDialog(owner), model_(model), aid_(aid) {
    setObjectName(QStringLiteral("Form_AddEditJobs"));
    setWindowTitle(QStringLiteral("Job"));
    setWindowIcon(ui::applicationIcon());

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(buildGeneralPage(), QStringLiteral("General"));
    PageControl1->addTab(buildScriptingPage(), QStringLiteral("Scripting"));
    PageControl1->addTab(buildSchedulePage(), QStringLiteral("Schedule"));

    lb_Messages = messageLabel();
    lb_Messages->setWordWrap(true);
    b_Ok = new QPushButton(QStringLiteral("Ok"));
    b_Ok->setObjectName(QStringLiteral("b_Ok"));
    b_Cancel = new QPushButton(QStringLiteral("Cancel"));
    b_Cancel->setObjectName(QStringLiteral("b_Cancel"));
    // At this point only the page builders' buttons are children. b_Ok and b_Cancel have no parent
    // until the layout below adopts them, so they are switched off separately just after.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    b_Ok->setAutoDefault(false);
    b_Cancel->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lb_Messages, 1);
    bottom->addWidget(b_Ok);
    bottom->addWidget(b_Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(bottom);

    connect(b_Ok, &QPushButton::clicked, this, &TForm_AddEditJobs::b_OkClick);
    connect(b_Cancel, &QPushButton::clicked, this, &TForm_AddEditJobs::b_CancelClick);
    connect(b_AddLocation, &QToolButton::clicked, this, &TForm_AddEditJobs::b_AddLocationClick);
    // The toolbar Edit button, the menu Edit action and a double-click all share
    // lv_LocationsDblClick, which reads the selection itself.
    connect(b_EditLocation, &QToolButton::clicked, this, &TForm_AddEditJobs::lv_LocationsDblClick);
    connect(b_DeleteLocation, &QToolButton::clicked, this, &TForm_AddEditJobs::b_DeleteLocationClick);
    connect(pop_Edit, &QAction::triggered, this, &TForm_AddEditJobs::lv_LocationsDblClick);
    connect(pop_Delete, &QAction::triggered, this, &TForm_AddEditJobs::b_DeleteLocationClick);
    connect(lv_Locations, &QTreeView::doubleClicked, this, &TForm_AddEditJobs::lv_LocationsDblClick);
    // The menu's enabled state is refreshed before it pops up, and the click point is mapped from
    // viewport to screen coordinates.
    connect(lv_Locations, &QTreeView::customContextMenuRequested, this, [this](const QPoint& at) {
        MenuItemsEnable();
        pum_Locations->popup(lv_Locations->viewport()->mapToGlobal(at));
    });
    connect(b_Before, &QPushButton::clicked, this, &TForm_AddEditJobs::b_BeforeClick);
    connect(b_After, &QPushButton::clicked, this, &TForm_AddEditJobs::b_AfterClick);
    // connectChanges finds controls with findChildren, so it must run after all three pages are
    // built; a control created later would not mark the job changed.
    connectChanges();

    EditorKeyActions keys;
    keys.list = lv_Locations;
    keys.ok = [this] { b_OkClick(); };
    keys.cancel = [this] { b_CancelClick(); };
    keys.editRow = [this] { lv_LocationsDblClick(); };
    keys.deleteRows = [this] { b_DeleteLocationClick(); };
    keys.rowsSelected = [this] { MenuItemsEnable(); };
    new EditorKeyFilter(*this, keys);
    MenuItemsEnable();
}

QWidget* TForm_AddEditJobs::buildGeneralPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet_General"));
    auto* layout = new QVBoxLayout(page);
    eb_JOBName = new QLineEdit;
    eb_JOBName->setObjectName(QStringLiteral("eb_JOBName"));
    eb_JOBName->setMaxLength(255);
    eb_Description = new QLineEdit;
    eb_Description->setObjectName(QStringLiteral("eb_Description"));
    eb_Description->setMaxLength(500);
    auto* nameLabel = new QLabel(QStringLiteral("Job name:"));
    nameLabel->setBuddy(eb_JOBName);
    auto* descriptionLabel = new QLabel(QStringLiteral("Description:"));
    descriptionLabel->setBuddy(eb_Description);
    layout->addWidget(nameLabel);
    layout->addWidget(eb_JOBName);
    layout->addWidget(descriptionLabel);
    layout->addWidget(eb_Description);

    auto* locationsRow = new QHBoxLayout;
    locationsRow->addWidget(new QLabel(QStringLiteral("Locations:")));
    tb_Locations = new QToolBar;
    tb_Locations->setObjectName(QStringLiteral("tb_Locations"));
    tb_Locations->setIconSize(QSize(20, 20));
    b_AddLocation = listToolButton(tb_Locations, "b_AddLocation", QStringLiteral("Add"), 0);
    b_EditLocation = listToolButton(tb_Locations, "b_EditLocation", QStringLiteral("Edit"), 1);
    b_DeleteLocation = listToolButton(tb_Locations, "b_DeleteLocation", QString(), 2);
    b_DeleteLocation->setToolTip(QStringLiteral("Delete selected Locations"));
    locationsRow->addWidget(tb_Locations);
    locationsRow->addStretch(1);
    layout->addSpacing(ui::designedSize(6));
    layout->addLayout(locationsRow);

    lv_Locations = recordListView("lv_Locations");
    lv_Locations->setMinimumHeight(ui::designedSize(160));
    pum_Locations = recordListMenu(this, "pum_Locations", pop_Edit, pop_Delete);
    layout->addWidget(lv_Locations, 1);
    return page;
}

QWidget* TForm_AddEditJobs::buildScriptingPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet_Scripting"));
    auto* layout = new QVBoxLayout(page);
    cb_Scripting = new QCheckBox(QStringLiteral("Enable scripting"));
    cb_Scripting->setObjectName(QStringLiteral("cb_Scripting"));
    layout->addWidget(cb_Scripting);

    // The lambda takes the member pointers by reference so that it assigns the fields themselves.
    const auto scriptRow = [](QGridLayout* grid, int row, QLineEdit*& edit, const char* editName, QPushButton*& button,
                              const char* buttonName) {
        edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(editName));
        edit->setMinimumWidth(ui::designedSize(440));
        button = new QPushButton(QStringLiteral("..."));
        button->setObjectName(QString::fromLatin1(buttonName));
        button->setAutoDefault(false);
        button->setFixedWidth(ui::designedSize(40));
        grid->addWidget(edit, row, 0);
        grid->addWidget(button, row, 1);
    };

    gb_Before = new QGroupBox(QStringLiteral("Before:"));
    gb_Before->setObjectName(QStringLiteral("gb_Before"));
    auto* before = new QGridLayout(gb_Before);
    lb_Before = new QLabel(QStringLiteral("Run this file before Job starts:"));
    lb_Before->setObjectName(QStringLiteral("lb_Before"));
    before->addWidget(lb_Before, 0, 0, 1, 2);
    scriptRow(before, 1, eb_BatchBEFORE, "eb_BatchBEFORE", b_Before, "b_Before");
    lb_WaitTime = new QLabel(QStringLiteral("Wait this many seconds to allow script time to complete:"));
    lb_WaitTime->setObjectName(QStringLiteral("lb_WaitTime"));
    // "30" is the default for a new job; FormShow replaces it with the stored value when editing.
    eb_ScriptWaitTime = new QLineEdit(QStringLiteral("30"));
    eb_ScriptWaitTime->setObjectName(QStringLiteral("eb_ScriptWaitTime"));
    eb_ScriptWaitTime->setFixedWidth(ui::designedSize(70));
    auto* waitRow = new QHBoxLayout;
    waitRow->addWidget(lb_WaitTime);
    waitRow->addWidget(eb_ScriptWaitTime);
    waitRow->addStretch(1);
    before->addLayout(waitRow, 2, 0, 1, 2);
    layout->addWidget(gb_Before);

    gb_After = new QGroupBox(QStringLiteral("After:"));
    gb_After->setObjectName(QStringLiteral("gb_After"));
    auto* after = new QGridLayout(gb_After);
    lb_After = new QLabel(QStringLiteral("Run this file after Job finishes:"));
    lb_After->setObjectName(QStringLiteral("lb_After"));
    after->addWidget(lb_After, 0, 0, 1, 2);
    scriptRow(after, 1, eb_BatchAFTER, "eb_BatchAFTER", b_After, "b_After");
    cb_ScriptRunOnError = new QCheckBox(QStringLiteral("Do not run if Before script has errors"));
    cb_ScriptRunOnError->setObjectName(QStringLiteral("cb_ScriptRunOnError"));
    after->addWidget(cb_ScriptRunOnError, 2, 0, 1, 2);
    layout->addWidget(gb_After);

    cb_ScriptRunHidden = new QCheckBox(QStringLiteral("Run all scripts hidden from view"));
    cb_ScriptRunHidden->setObjectName(QStringLiteral("cb_ScriptRunHidden"));
    layout->addWidget(cb_ScriptRunHidden);
    layout->addStretch(1);
    return page;
}

void TForm_AddEditJobs::connectChanges() {
    // change(sender) returns a closure remembering which control fired, so OnChangeOccur can apply
    // the rule that belongs to that control.
    const auto change = [this](QObject* sender) { return [this, sender] { OnChangeOccur(sender); }; };
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        // A QDateEdit's inner line edit is its child; skipping it avoids a second notification for
        // a date already covered by dateChanged below.
        if (edit->parent() && edit->parent()->inherits("QAbstractSpinBox")) continue;  // the date picker's own
        connect(edit, &QLineEdit::textChanged, this, change(edit));
    }
    for (QCheckBox* box : findChildren<QCheckBox*>()) connect(box, &QCheckBox::toggled, this, change(box));
    for (QRadioButton* radio : findChildren<QRadioButton*>())
        connect(radio, &QRadioButton::toggled, this, change(radio));
    for (QComboBox* list : findChildren<QComboBox*>()) {
        if (list == cob_Time_Interval)
            connect(list, &QComboBox::currentIndexChanged, this, &TForm_AddEditJobs::OnIntervalChange);
        else
            connect(list, &QComboBox::currentIndexChanged, this, change(list));
    }
    connect(dtp_Schedule, &QDateEdit::dateChanged, this, change(dtp_Schedule));
}

// endFence is a no-op once `fenced_` is false, so calling it here after reject() has already run
// does nothing.
TForm_AddEditJobs::~TForm_AddEditJobs() { endFence(); }

void TForm_AddEditJobs::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TForm_AddEditJobs::FormShow() {
    const utility::QUTILITY& u = utility::sharedUtility();
    PageControl1->setCurrentIndex(0);
    openedAt_ = u.now();
    if (aid_ != 0) draft_ = model_.jobDraft(aid_);
    // A failed jobDraft for a non-zero AID means the job vanished after the list was shown.
    if (aid_ != 0 && !draft_) {
        // Deleted meanwhile: an empty draft under its key, which Save reports as gone.
        draft_ = std::make_unique<JOB_t>();
        draft_->AID = aid_;
    }
    // The fence: an IDLE job stays out of the scheduler's reach while it is edited.
    if (aid_ != 0) fenced_ = model_.beginEditing(aid_).ok();
    if (aid_ == 0) {
        auto job = std::make_unique<JOB_t>();
        job->AID = 0;
        job->SCRIPTING = false;
        job->DISABLED = true;
        // Tomorrow at 08:00 with tomorrow's own daylight saving.
        job->TIME_SCHEDULED = startTime(localDate(openedAt_ + 86400), 8, 0);
        job->TIME_SCHEDULED_NEXT = job->TIME_SCHEDULED;
        job->RECURRENCE_PATTERN = RECUR_NONE;
        job->RECURRENCE_BLOCK = "0";
        draft_ = std::move(job);
        cob_Time_Interval->setCurrentIndex(0);
        dtp_Schedule->setDate(localDate(u.now() + 86400));
        // setCurrentIndex(0) emits no signal when the index is already 0, so the interval panels
        // are updated by a direct call.
        OnIntervalChange();
        // The rules are applied directly because setChecked emits toggled only when the state
        // actually changes; `loaded_` is still false, so any signal that does fire here does not
        // mark the job changed.
        applyScriptingRule();
        cb_Disabled->setChecked(true);
        applyDisabledRule();
        eb_JOBName->setFocus();
    } else {
        const JOB_t& job = *draft_;
        eb_JOBName->setText(fromRecord(job.NAME));
        eb_Description->setText(fromRecord(job.DESCRIPTION));
        cb_Scripting->setChecked(job.SCRIPTING);
        cb_ScriptRunOnError->setChecked(job.SCRIPT_RUNON_ERROR);
        cb_ScriptRunHidden->setChecked(job.SCRIPT_RUN_HIDDEN);
        cb_Disabled->setChecked(job.DISABLED);
        eb_BatchBEFORE->setText(fromRecord(job.SCRIPT_BEFORE));
        eb_BatchAFTER->setText(fromRecord(job.SCRIPT_AFTER));
        eb_ScriptWaitTime->setText(QString::number(static_cast<std::uint32_t>(job.SCRIPT_WAIT_TIME)));
        applyScriptingRule();
        applyDisabledRule();
        scheduler::ScheduleForm form = scheduleForm();
        scheduler::DecodeRecurrence(job.RECURRENCE_BLOCK, form);
        showScheduleForm(form);
        // "MM/DD/YYYY HH:MM AM" in local time.
        const std::string text = u.formatTime(job.TIME_SCHEDULED, "%m/%d/%Y %I:%M %p");
        // For text such as "MM/DD/YYYY 07:05 PM", space field 2 is "07:05" and field 3 is "PM",
        // giving AM/PM index 1, hour index 6 and minute index 5.
        const std::string clock = u.getFields(text, " ", 2);
        cob_Time_AMPM->setCurrentIndex(u.getFields(text, " ", 3) == "AM" ? 0 : 1);
        const int hour = static_cast<int>(u.textToInt64(u.getFields(clock, ":", 1)));
        const int minute = static_cast<int>(u.textToInt64(u.getFields(clock, ":", 2)));
        // An hour or minute outside its range leaves that list at its previous index.
        if (hour >= 1 && hour <= 12) cob_Time_Hour->setCurrentIndex(hour - 1);
        if (minute >= 0 && minute <= 59) cob_Time_Minute->setCurrentIndex(minute);
        dtp_Schedule->setDate(localDate(job.TIME_SCHEDULED));
        OnIntervalChange();
    }
    if (!locations_) {
        // The list model is bound to the draft object itself; FormShow runs once, so `draft_` is
        // not replaced afterwards.
        locations_ = new LocationListModel(*draft_, this);
        lv_Locations->setModel(locations_);
        lv_Locations->header()->resizeSection(0, ui::designedSize(240));
        lv_Locations->header()->resizeSection(1, ui::designedSize(170));
        connect(lv_Locations->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &TForm_AddEditJobs::lv_LocationsClick);
    }
    locations_->recount();
    MenuItemsEnable();

    loadedName_ = eb_JOBName->text();
    loadedDescription_ = eb_Description->text();
    loadedBefore_ = eb_BatchBEFORE->text();
    loadedAfter_ = eb_BatchAFTER->text();
    loadedWait_ = eb_ScriptWaitTime->text();
    loadedPattern_ = cob_Time_Interval->currentIndex();
    loadedBlock_ = scheduler::EncodeRecurrence(scheduleForm(), loadedPattern_);
    // The hour list is 0-based, so index 6 is passed as hour 7 together with the PM flag.
    loadedStart_ = startTime(dtp_Schedule->date(),
                             hourOf24(cob_Time_Hour->currentIndex() + 1, cob_Time_AMPM->currentIndex() == 1),
                             cob_Time_Minute->currentIndex());
    // `loaded_` is set last so that the signals fired while filling the controls above never mark
    // the job changed.
    loaded_ = true;
}

void TForm_AddEditJobs::applyScriptingRule() {
    const bool on = cb_Scripting->isChecked();
    // The element type is spelled out because the list mixes pointers of several widget types.
    for (QWidget* w : std::initializer_list<QWidget*>{gb_Before, gb_After, lb_Before, lb_After, b_Before, b_After,
                                                      lb_WaitTime, cb_ScriptRunOnError, cb_ScriptRunHidden})
        w->setEnabled(on);
    for (QLineEdit* edit : {eb_BatchBEFORE, eb_BatchAFTER, eb_ScriptWaitTime}) setEditEnabled(edit, on);
}

void TForm_AddEditJobs::OnChangeOccur(QObject* sender) {
    if (sender == cb_Scripting) applyScriptingRule();
    if (sender == cb_Disabled) applyDisabledRule();
    lb_Messages->clear();
    // The first real change after loading renames Ok to "Save"; later changes only clear the
    // message, and a null sender (a location edit) applies no rule.
    if (!loaded_ || changed_) return;
    changed_ = true;
    b_Ok->setText(QStringLiteral("Save"));
}

void TForm_AddEditJobs::b_CancelClick() { reject(); }

// reject() is overridden so that Esc and the window's close button also release the fence, not
// only Cancel.
void TForm_AddEditJobs::reject() {
    endFence();
    QDialog::reject();
}

// Nothing was stored: the job goes back to IDLE as it was (a new job never reached the model).
void TForm_AddEditJobs::endFence() {
    if (!fenced_) return;
    // The flag is cleared before cancelEditing so that a later call from the destructor cannot
    // cancel a second time.
    fenced_ = false;
    model_.cancelEditing(aid_);
}

// --- locations ------------------------------------------------------------------------------

void TForm_AddEditJobs::lv_LocationsClick() {
    MenuItemsEnable();
    QList<ui::stLVSelected> rows;
    ui::getSelectedItems(*lv_Locations, rows);
    selectedLocation_ = nullptr;
    if (rows.isEmpty() || !draft_) return;
    // Only the first selected row counts; its Data holds the key that findLocation looks up in the
    // draft.
    selectedLocation_ = findLocation(*draft_, rows.front().Data.value<quintptr>());
}

void TForm_AddEditJobs::MenuItemsEnable() {
    enableRowActions(*lv_Locations, pop_Edit, pop_Delete);
}

void TForm_AddEditJobs::openLocationEditor(LOCATION_t* location) {
    if (!draft_) return;
    selectedLocation_ = location;
    // The draft is passed so that new or edited locations land in the draft rather than in the
    // model.
    TForm_AddEditLocations editor(this, model_, *draft_, selectedLocation_);
    if (editor.exec() == QDialog::Accepted) {
        // Only an accepted edit marks the job changed and refreshes the rows; a cancelled one
        // leaves both as they were.
        OnChangeOccur(nullptr);
        locations_->recount();
    }
    MenuItemsEnable();
}

void TForm_AddEditJobs::b_AddLocationClick() { openLocationEditor(nullptr); }

void TForm_AddEditJobs::lv_LocationsDblClick() {
    QList<ui::stLVSelected> rows;
    ui::getSelectedItems(*lv_Locations, rows);
    // Editing is refused for two or more rows, and an empty selection clears `selectedLocation_`
    // without opening anything.
    if (rows.size() >= 2) {
        ui::showMessage(this, ui::MessageKind::Information, QStringLiteral("Please select one Location to Edit."));
        return;
    }
    if (rows.isEmpty() || !draft_) {
        selectedLocation_ = nullptr;
        return;
    }
    if (LOCATION_t* location = findLocation(*draft_, rows.front().Data.value<quintptr>())) openLocationEditor(location);
}

void TForm_AddEditJobs::b_DeleteLocationClick() {
    QList<ui::stLVSelected> rows;
    ui::getSelectedItems(*lv_Locations, rows);
    if (rows.isEmpty() || !draft_) return;
    const QString question =
        rows.size() == 1 ? QStringLiteral("DELETE this Location?") : QStringLiteral("DELETE selected Locations?");
    if (ui::showMessage(this, ui::MessageKind::Warning, question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    bool removed = false;
    // The call comes before `|| removed` so that every selected row is removed; with the operands
    // swapped, short-circuiting would skip each row after the first success.
    for (const ui::stLVSelected& row : rows) removed = removeLocation(*draft_, row.Data.value<quintptr>()) || removed;
    selectedLocation_ = nullptr;
    lv_Locations->clearSelection();
    // The job is marked changed only when at least one row was actually removed, but the rows are
    // recounted either way.
    if (removed) OnChangeOccur(nullptr);
    locations_->recount();
    MenuItemsEnable();
}

// --- script pickers ---------------------------------------------------------------------------

void TForm_AddEditJobs::pickScript(QLineEdit* edit) {
    // `path` is in and out: the file picker starts from the folder derived from the current text
    // and rewrites the field only when the user confirms.
    QString path = pickerStart(edit->text());
    if (pickers_.browseForFile(&pickers_.placement, this, path, QString(), QStringLiteral("Browse for files")))
        edit->setText(path);
}

void TForm_AddEditJobs::b_BeforeClick() { pickScript(eb_BatchBEFORE); }
void TForm_AddEditJobs::b_AfterClick() { pickScript(eb_BatchAFTER); }
