/*
 * Runs the modal editor for one location of a job draft. The General tab holds the source, target
 * and target-structure paths and the mirror and version options; the Exclusions tab lists the
 * location's exclusions. FormShow fills the fields once, on the first show, and records the loaded
 * texts, and the first path edit after that turns Ok into Save. b_OkClick checks only the fields
 * the user changed, lets mirrorTargetAccepted test a mirror on a copy, and then writes into the
 * draft, appending a location when the bound pointer was null. Adding, editing and deleting
 * exclusions go through the selected rows of lv_Exclusions and a nested exclusion editor, and the
 * list model is recounted afterwards.
 */
#include "dialogs/Form_AddEditLocations_Main.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>


#include "dialogs/Form_AddEditExclusions_Main.h"
#include "dialogs/editor_controls.h"
#include "dialogs/editor_keys.h"
#include "dialogs/editor_support.h"
#include "dialogs/location_forms.h"
#include "dialogs/record_list_models.h"
#include "engine/location_guard.h"
#include "engine/mirror_target_check.h"
#include "ui/icons.h"
#include "ui/message_box.h"
#include "ui/window_helpers.h"

using namespace dialogs;

namespace {

// Creates a bold caption with no parent; the layout it is added to reparents it under the page.
QLabel* heading(const QString& text) {
    auto* label = new QLabel(text);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// Creates a fixed-width browse button with autoDefault off, so focusing it never makes it the
// default button that Enter presses.
QPushButton* ellipsisButton(const char* name) {
    auto* button = new QPushButton(QStringLiteral("..."));
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    button->setFixedWidth(ui::designedSize(40));
    return button;
}

// Creates a path field with no parent, wide enough for long paths; the grid takes ownership when
// it is added.
QLineEdit* pathEdit(const char* name) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMinimumWidth(ui::designedSize(440));
    return edit;
}

}  // namespace

// Only builds and wires the widgets. The fields are filled later by FormShow. location_ aliases
// the caller's pointer, so setting it in b_OkClick hands a new location back to the caller.
TForm_AddEditLocations::TForm_AddEditLocations(QWidget* owner, engine::Model& model, JOB_t& job, LOCATION_t*& location)
    : QDialog(owner), model_(model), job_(job), location_(location) {
    setObjectName(QStringLiteral("Form_AddEditLocations"));
    setWindowTitle(QStringLiteral("Job Locations"));
    setWindowIcon(ui::applicationIcon());

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    // --- General ---
    auto* general = new QWidget;
    general->setObjectName(QStringLiteral("TabSheet_General"));
    auto* grid = new QGridLayout(general);
    // Each path row uses two grid rows: a caption spanning both columns, then the edit in column 0
    // and its browse button in column 1.
    int row = 0;
    grid->addWidget(heading(QStringLiteral("Directories:")), row++, 0, 1, 2);
    eb_Source = pathEdit("eb_Source");
    b_Source = ellipsisButton("b_Source");
    eb_Target = pathEdit("eb_Target");
    b_Target = ellipsisButton("b_Target");
    eb_TargetStructure = pathEdit("eb_TargetStructure");
    b_TargetStructure = ellipsisButton("b_TargetStructure");
    // Caption and control pairs that drive the loop below, in the order they appear on the page.
    const std::pair<const char*, std::pair<QLineEdit*, QPushButton*>> rows[] = {
        {"Source location:", {eb_Source, b_Source}},
        {"Target location:", {eb_Target, b_Target}},
        {"Target structure:", {eb_TargetStructure, b_TargetStructure}},
    };
    for (const auto& [caption, controls] : rows) {
        auto* label = new QLabel(QString::fromLatin1(caption));
        // The buddy links each caption to its edit for keyboard focus.
        label->setBuddy(controls.first);
        grid->addWidget(label, row++, 0, 1, 2);
        grid->addWidget(controls.first, row, 0);
        grid->addWidget(controls.second, row++, 1);
    }
    b_TargetStructure->setToolTip(QStringLiteral("The source as a folder structure, then its last folder name"));
    // An empty spacer row between the directory block and the options block.
    grid->setRowMinimumHeight(row++, ui::designedSize(10));
    grid->addWidget(heading(QStringLiteral("Options:")), row++, 0, 1, 2);
    cb_Sync = new QCheckBox(QStringLiteral("Remove target objects that no longer exist on source"));
    cb_Sync->setObjectName(QStringLiteral("cb_Sync"));
    grid->addWidget(cb_Sync, row++, 0, 1, 2);
    cb_Versions = new QCheckBox(QStringLiteral("Maintain this many different file versions:"));
    cb_Versions->setObjectName(QStringLiteral("cb_Versions"));
    eb_Versions = new QLineEdit(QStringLiteral("0"));
    eb_Versions->setObjectName(QStringLiteral("eb_Versions"));
    // Five digits cap the count at 99999, which fits the int32 it is cast to on save.
    eb_Versions->setMaxLength(5);
    // Digits only: a sign or a letter would be read as some other number when stored.
    eb_Versions->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), eb_Versions));
    eb_Versions->setMaximumWidth(ui::designedSize(60));
    const QString versionsTip = QStringLiteral(
        "A replaced or removed backup file is kept in the hidden folder \".strandkeep-versions\" of the "
        "target, up to this many earlier versions of each file.");
    cb_Versions->setToolTip(versionsTip);
    eb_Versions->setToolTip(versionsTip);
    auto* versionsRow = new QHBoxLayout;
    versionsRow->setContentsMargins(0, 0, 0, 0);
    versionsRow->addWidget(cb_Versions);
    versionsRow->addWidget(eb_Versions);
    versionsRow->addStretch(1);
    grid->addLayout(versionsRow, row++, 0, 1, 2);
    // The stretch on the row after the last one keeps the controls packed at the top of the tab.
    grid->setRowStretch(row, 1);
    PageControl1->addTab(general, QStringLiteral("General"));

    // --- Exclusions ---
    auto* exclusionsPage = new QWidget;
    exclusionsPage->setObjectName(QStringLiteral("TabSheet_Exclusions"));
    auto* exclusionsLayout = new QVBoxLayout(exclusionsPage);
    exclusionsLayout->addWidget(heading(QStringLiteral("Exclusions:")));
    ToolBar1 = new QToolBar;
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBar1->setIconSize(QSize(20, 20));
    b_AddExclusion = listToolButton(ToolBar1, "b_AddExclusion", QStringLiteral("Add"), 0);
    b_EditExclusion = listToolButton(ToolBar1, "b_EditExclusion", QStringLiteral("Edit"), 1);
    b_DeleteExclusion = listToolButton(ToolBar1, "b_DeleteExclusion", QStringLiteral("Delete"), 2);
    exclusionsLayout->addWidget(ToolBar1);
    lv_Exclusions = recordListView("lv_Exclusions");
    // The list model reads the exclusions of location_; each change made here is followed by
    // recount().
    exclusions_ = new ExclusionListModel(location_, this);
    lv_Exclusions->setModel(exclusions_);
    // Fixed widths for the first two columns; the last column takes the remaining width.
    lv_Exclusions->header()->resizeSection(0, ui::designedSize(290));
    lv_Exclusions->header()->resizeSection(1, ui::designedSize(45));
    lv_Exclusions->header()->setStretchLastSection(true);
    // pop_Edit and pop_Delete are used by the connect calls below, so the menu is built before
    // them.
    pum_Exclusions = recordListMenu(this, "pum_Exclusions", pop_Edit, pop_Delete);
    exclusionsLayout->addWidget(lv_Exclusions, 1);
    PageControl1->addTab(exclusionsPage, QStringLiteral("Exclusions"));

    // --- bottom ---
    lb_Messages = messageLabel();
    b_Ok = new QPushButton(QStringLiteral("Ok"));
    b_Ok->setObjectName(QStringLiteral("b_Ok"));
    b_Cancel = new QPushButton(QStringLiteral("Cancel"));
    b_Cancel->setObjectName(QStringLiteral("b_Cancel"));
    // Autodefault is switched off on every push button, so none of them is pressed by Enter as the
    // dialog's default button.
    for (QPushButton* b : {b_Ok, b_Cancel, b_Source, b_Target, b_TargetStructure}) b->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lb_Messages, 1);
    bottom->addWidget(b_Ok);
    bottom->addWidget(b_Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(bottom);

    connect(b_Source, &QPushButton::clicked, this, &TForm_AddEditLocations::b_SourceClick);
    connect(b_Target, &QPushButton::clicked, this, &TForm_AddEditLocations::b_TargetClick);
    connect(b_TargetStructure, &QPushButton::clicked, this, &TForm_AddEditLocations::b_TargetStructureClick);
    connect(b_Ok, &QPushButton::clicked, this, &TForm_AddEditLocations::b_OkClick);
    connect(b_Cancel, &QPushButton::clicked, this, &TForm_AddEditLocations::b_CancelClick);
    // Only the three path edits call OnChangeOccur. Changes to the options or the version count do
    // not turn Ok into Save.
    for (QLineEdit* edit : {eb_Source, eb_Target, eb_TargetStructure})
        connect(edit, &QLineEdit::textChanged, this, &TForm_AddEditLocations::OnChangeOccur);
    // clicked is emitted only by user clicks, not by setChecked, so eb_VersionsChange can set the
    // box without running cb_VersionsClick again.
    connect(cb_Versions, &QCheckBox::clicked, this, &TForm_AddEditLocations::cb_VersionsClick);
    connect(eb_Versions, &QLineEdit::textChanged, this, &TForm_AddEditLocations::eb_VersionsChange);
    connect(b_AddExclusion, &QToolButton::clicked, this, &TForm_AddEditLocations::b_AddExclusionClick);
    // The Edit button, the popup Edit item and a double-click all lead to the same handler, which
    // insists on a single selected row.
    connect(b_EditExclusion, &QToolButton::clicked, this, &TForm_AddEditLocations::lv_ExclusionsDblClick);
    connect(b_DeleteExclusion, &QToolButton::clicked, this, &TForm_AddEditLocations::b_DeleteExclusionClick);
    connect(pop_Edit, &QAction::triggered, this, &TForm_AddEditLocations::lv_ExclusionsDblClick);
    connect(pop_Delete, &QAction::triggered, this, &TForm_AddEditLocations::b_DeleteExclusionClick);
    connect(lv_Exclusions, &QTreeView::doubleClicked, this, &TForm_AddEditLocations::lv_ExclusionsDblClick);
    // The selection model exists only after setModel above, so this connect must come after it.
    connect(lv_Exclusions->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TForm_AddEditLocations::lv_ExclusionsClick);
    // Menu items are enabled for the current selection before the popup opens; the click point is
    // mapped from viewport to screen coordinates.
    connect(lv_Exclusions, &QTreeView::customContextMenuRequested, this, [this](const QPoint& at) {
        MenuItemsEnable();
        pum_Exclusions->popup(lv_Exclusions->viewport()->mapToGlobal(at));
    });

    // Keyboard shortcuts reuse the same handlers as the buttons and menu items.
    EditorKeyActions keys;
    keys.list = lv_Exclusions;
    keys.ok = [this] { b_OkClick(); };
    keys.cancel = [this] { b_CancelClick(); };
    keys.editRow = [this] { lv_ExclusionsDblClick(); };
    keys.deleteRows = [this] { b_DeleteExclusionClick(); };
    keys.rowsSelected = [this] { MenuItemsEnable(); };
    new EditorKeyFilter(*this, keys);
    // Sets the initial enabled state while nothing is selected.
    MenuItemsEnable();
}

// showEvent runs on every show. The shown_ flag limits FormShow to the first one, so a later show
// does not overwrite edits with the stored values.
void TForm_AddEditLocations::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shown_) return;
    shown_ = true;
    FormShow();
}

// A new location only gets focus on the source field. An existing one is copied into the fields.
// The loaded texts are recorded after the fill so that b_OkClick can tell typed fields from
// untouched ones. loaded_ is set last, so the textChanged signals from the setText calls here do
// not mark the form changed.
void TForm_AddEditLocations::FormShow() {
    PageControl1->setCurrentIndex(0);
    if (!location_) {
        eb_Source->setFocus();
    } else {
        {
            eb_Source->setText(fromRecord(location_->SOURCE));
            eb_Target->setText(fromRecord(location_->TARGET));
            cb_Sync->setChecked(location_->REMOVE_TARGETS);
            eb_Versions->setText(QString::number(static_cast<std::uint32_t>(location_->FILE_VERSIONS)));
            // The checkbox follows the count: 0 leaves it clear, and any other count checks it.
            cb_Versions->setChecked(location_->FILE_VERSIONS != 0);
            eb_TargetStructure->setText(fromRecord(shownTargetStructure(location_->TARGET_STRUCTURE)));
        }
        // Refreshes the exclusion list for the location just loaded.
        exclusions_->recount();
    }
    loadedSource_ = eb_Source->text();
    loadedTarget_ = eb_Target->text();
    loadedStructure_ = eb_TargetStructure->text();
    loaded_ = true;
}

// Any path edit clears the last error message. Only the first edit after loading renames the
// button, and changed_ keeps that to once.
void TForm_AddEditLocations::OnChangeOccur() {
    lb_Messages->clear();
    if (!loaded_ || changed_) return;
    changed_ = true;
    b_Ok->setText(QStringLiteral("Save"));
}

// Keeps the checkbox in step with the typed count: "0" or an empty field clears it, and "3" checks
// it.
void TForm_AddEditLocations::eb_VersionsChange() {
    const QString text = eb_Versions->text();
    cb_Versions->setChecked(!(text == QLatin1String("0") || text.isEmpty()));
}

// Checking the box while the count is 0 or empty puts in 1 and selects it, so typing replaces it.
// Clearing the box leaves the text; b_OkClick stores 0 for it.
void TForm_AddEditLocations::cb_VersionsClick() {
    const QString text = eb_Versions->text();
    if (cb_Versions->isChecked() && (text == QLatin1String("0") || text.isEmpty())) {
        eb_Versions->setText(QStringLiteral("1"));
        eb_Versions->selectAll();
        eb_Versions->setFocus();
    }
}

// The picker starts from the current text and changes the field only when it reports success, that
// is, when a folder was chosen.
void TForm_AddEditLocations::b_SourceClick() {
    QString path = pickerStart(eb_Source->text());
    if (pickers_.browseForFolder(&pickers_.placement, this, path, QStringLiteral("Browse for folders")))
        eb_Source->setText(path);
}

// Same as b_SourceClick, for the target field.
void TForm_AddEditLocations::b_TargetClick() {
    QString path = pickerStart(eb_Target->text());
    if (pickers_.browseForFolder(&pickers_.placement, this, path, QStringLiteral("Browse for folders")))
        eb_Target->setText(path);
}

// Each click replaces the field with the next structure derived from the current source text and
// the current structure text.
void TForm_AddEditLocations::b_TargetStructureClick() {
    eb_TargetStructure->setText(
        fromRecord(nextTargetStructure(toRecord(eb_Source->text()), toRecord(eb_TargetStructure->text()))));
}

void TForm_AddEditLocations::b_OkClick() {
    // What the user typed is checked first; fields left as loaded keep their stored bytes.
    const bool isNew = location_ == nullptr;
    std::string source, target, structure;
    // For a new location every field counts as typed, so all three are checked and written.
    const bool sourceTyped = isNew || eb_Source->text() != loadedSource_;
    const bool targetTyped = isNew || eb_Target->text() != loadedTarget_;
    const bool structureTyped = isNew || eb_TargetStructure->text() != loadedStructure_;
    // The checks run in order: source, target, structure. On the first failure the General tab is
    // shown, the message is flashed at the field and the dialog stays open. The draft is not
    // touched.
    if (sourceTyped && !storedFolder(toRecord(eb_Source->text()), homeFolder(), source)) {
        PageControl1->setCurrentIndex(0);
        ui::flashError(this, QStringLiteral("Source location must be a full path."), lb_Messages, eb_Source);
        return;
    }
    if (targetTyped && !storedFolder(toRecord(eb_Target->text()), homeFolder(), target)) {
        PageControl1->setCurrentIndex(0);
        ui::flashError(this, QStringLiteral("Target location must be a full path."), lb_Messages, eb_Target);
        return;
    }
    if (structureTyped && !storedTargetStructure(toRecord(eb_TargetStructure->text()), structure)) {
        PageControl1->setCurrentIndex(0);
        ui::flashError(this, QStringLiteral("Target structure must not contain \"..\"."), lb_Messages,
                       eb_TargetStructure);
        return;
    }

    // Untouched fields are passed as null so the probe keeps their stored values.
    if (!mirrorTargetAccepted(isNew, sourceTyped ? &source : nullptr, targetTyped ? &target : nullptr,
                              structureTyped ? &structure : nullptr))
        return;

    // Written into the job editor's draft only: the model sees it when the job is saved.
    if (isNew) {
        // The location is appended only after every check has passed, so a refused save leaves the
        // job draft unchanged. Assigning location_ also sets the caller's pointer.
        job_.Locations.push_back(std::make_unique<LOCATION_t>());
        location_ = job_.Locations.back().get();
    }
    LOCATION_t& l = *location_;
    l.AID = 0;
    // Links the location back to the draft job that holds it.
    l.Job = &job_;
    if (sourceTyped) l.SOURCE = source;
    if (targetTyped) l.TARGET = target;
    if (structureTyped) l.TARGET_STRUCTURE = structure;
    l.REMOVE_TARGETS = cb_Sync->isChecked();
    // An unchecked box always stores 0, whatever digits are left in the field.
    if (!cb_Versions->isChecked()) eb_Versions->setText(QStringLiteral("0"));
    // The trimmed digits are converted, for example "12" to 12; the validator has already kept
    // signs and letters out.
    l.FILE_VERSIONS = static_cast<std::int32_t>(utility::sharedUtility().textToInt64(toRecord(eb_Versions->text().trimmed())));
    // Both checks look at the location as just written into the draft. They only warn, and
    // accept() follows either way.
    const bool targetInSource = engine::TargetInsideSource(l);
    const bool sourceInTarget = l.REMOVE_TARGETS && engine::SourceInsideTarget(l);
    // Stored as asked, but said at once: the next run would report an error for it.
    if (targetInSource)
        ui::showMessage(this, ui::MessageKind::Warning,
                        QStringLiteral("The target location lies inside the source location.\n\nThe next run will "
                                       "skip this location and report an error, unless the target folder is "
                                       "excluded."));
    if (sourceInTarget)
        ui::showMessage(this, ui::MessageKind::Warning,
                        QStringLiteral("The source location lies inside the target location.\n\nThe next run will "
                                       "not remove anything from the target for this location and will report an "
                                       "error."));
    accept();
}

bool TForm_AddEditLocations::mirrorTargetAccepted(bool isNew, const std::string* source, const std::string* target,
                                                  const std::string* structure) {
    // Without the mirror option nothing is deleted from the target, so there is nothing to check.
    if (!cb_Sync->isChecked()) return true;
    // The location as it would be saved, looked at on a copy, so a refusal leaves the draft
    // as it was.
    LOCATION_t probe;
    // The probe copies the stored paths and every exclusion. Each copied exclusion is re-pointed
    // at the probe, so the check sees a complete location and the draft's own exclusions stay
    // untouched. For a new location the probe starts empty and all three typed values are
    // supplied.
    if (!isNew && location_) {
        probe.SOURCE = location_->SOURCE;
        probe.TARGET = location_->TARGET;
        probe.TARGET_STRUCTURE = location_->TARGET_STRUCTURE;
        for (const auto& exclusion : location_->Exclusions) {
            auto e = std::make_unique<EXCLUSION_t>(*exclusion);
            e->Location = &probe;
            probe.Exclusions.push_back(std::move(e));
        }
    }
    if (source) probe.SOURCE = *source;
    if (target) probe.TARGET = *target;
    if (structure) probe.TARGET_STRUCTURE = *structure;
    // The checkbox is checked on this path, so the probe is tested as a mirror.
    probe.REMOVE_TARGETS = true;
    const engine::MirrorTargetCheck check = engine::CheckMirrorTarget(probe, homeFolder());
    // A non-empty refusal blocks the save; its text is shown against the target field.
    if (!check.refusal.empty()) {
        PageControl1->setCurrentIndex(0);
        ui::flashError(this, fromRecord(check.refusal), lb_Messages, eb_Target);
        return false;
    }
    // When the mirror would delete nothing, the save goes ahead without a question.
    if (check.extraCount == 0) return true;
    // Said each time it is saved so, before the first run deletes what may be the user's own.
    return ui::showMessage(this, ui::MessageKind::Warning,
                           fromRecord(engine::ExtraItemsWarning(probe, check)) + QStringLiteral("\n\nSave anyway?"),
                           QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// Nothing from the fields is written to the draft. Exclusion deletes already applied to the
// location stay applied.
void TForm_AddEditLocations::b_CancelClick() { reject(); }

// Updates the menu state and the selected exclusion together on every selection change.
void TForm_AddEditLocations::lv_ExclusionsClick() {
    MenuItemsEnable();
    setSelectedExclusion();
}

// Looks up the first selected row by the key stored in its data. The result is null when nothing
// is selected, when there is no location yet, or when no exclusion matches the key.
void TForm_AddEditLocations::setSelectedExclusion() {
    QList<ui::stLVSelected> rows;
    ui::getSelectedItems(*lv_Exclusions, rows);
    selectedExclusion_ = nullptr;
    if (rows.isEmpty() || !location_) return;
    selectedExclusion_ = findExclusion(*location_, rows.front().Data.value<quintptr>());
}

void TForm_AddEditLocations::MenuItemsEnable() {
    enableRowActions(*lv_Exclusions, pop_Edit, pop_Delete);
}

// Callers make sure location_ is not null. A null exclusion means the editor adds a new one. The
// list is recounted only when the editor is accepted.
void TForm_AddEditLocations::openExclusionEditor(EXCLUSION_t* exclusion) {
    selectedExclusion_ = exclusion;
    TForm_AddEditExclusions editor(this, model_, *location_, selectedExclusion_);
    if (editor.exec() == QDialog::Accepted) exclusions_->recount();
    MenuItemsEnable();
}

// A new location exists only after Ok, so there is no location to hold an exclusion yet.
void TForm_AddEditLocations::b_AddExclusionClick() {
    selectedExclusion_ = nullptr;
    if (!location_) {
        ui::showMessage(this, ui::MessageKind::Warning,
                        QStringLiteral("Create and save a Location first, before adding an Exclusion."));
        return;
    }
    openExclusionEditor(nullptr);
}

// Exactly one selected row opens the editor. Two or more rows ask for a single selection. No rows
// clears the selected pointer. A key with no matching exclusion does nothing.
void TForm_AddEditLocations::lv_ExclusionsDblClick() {
    QList<ui::stLVSelected> rows;
    ui::getSelectedItems(*lv_Exclusions, rows);
    if (rows.size() >= 2) {
        ui::showMessage(this, ui::MessageKind::Information, QStringLiteral("Please select an Exclusion to Edit."));
        return;
    }
    if (rows.isEmpty() || !location_) {
        selectedExclusion_ = nullptr;
        return;
    }
    if (EXCLUSION_t* exclusion = findExclusion(*location_, rows.front().Data.value<quintptr>()))
        openExclusionEditor(exclusion);
}

// After one confirmation every selected row is removed by its stored key. The keys were all read
// before the first removal, so removing one row does not change which exclusions the others point
// to. The selection is then cleared and the list recounted.
void TForm_AddEditLocations::b_DeleteExclusionClick() {
    QList<ui::stLVSelected> rows;
    ui::getSelectedItems(*lv_Exclusions, rows);
    if (rows.isEmpty() || !location_) return;
    const QString question =
        rows.size() == 1 ? QStringLiteral("DELETE this Exclusion?") : QStringLiteral("DELETE selected Exclusions?");
    if (ui::showMessage(this, ui::MessageKind::Warning, question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    for (const ui::stLVSelected& row : rows) removeExclusion(*location_, row.Data.value<quintptr>());
    selectedExclusion_ = nullptr;
    lv_Exclusions->clearSelection();
    exclusions_->recount();
    MenuItemsEnable();
}
