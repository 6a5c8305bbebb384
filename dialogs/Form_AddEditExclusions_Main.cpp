/*
 * A modal editor for one exclusion of a location, built as a single tab holding a path field, a
 * browse button and a one-item type list. On first show it loads the exclusion being edited, or
 * focuses the empty field when there is none. Ok passes the text through storedExclusionValue. If
 * that fails, it flashes the error and keeps the dialog open. If it succeeds, it writes the record
 * and accepts. For a new exclusion the record is first appended to the location, and the caller's
 * pointer is set through the reference `exclusion_`.
 */
#include "dialogs/Form_AddEditExclusions_Main.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>


#include "dialogs/editor_controls.h"
#include "dialogs/editor_support.h"
#include "dialogs/location_forms.h"
#include "ui/icons.h"
#include "ui/message_box.h"
#include "ui/window_helpers.h"

using namespace dialogs;

// `exclusion` is held by reference to the caller's pointer, so assigning `exclusion_` in b_OkClick
// also changes the caller's variable.
TForm_AddEditExclusions::TForm_AddEditExclusions(QWidget* owner, engine::Model& model, LOCATION_t& location,
                                                 EXCLUSION_t*& exclusion)
    : QDialog(owner), model_(model), location_(location), exclusion_(exclusion) {
    setObjectName(QStringLiteral("Form_AddEditExclusions"));
    setWindowTitle(QStringLiteral("Exclusions"));
    setWindowIcon(ui::applicationIcon());

    pages_ = new QTabWidget(this);
    auto* general = new QWidget;
    general->setObjectName(QStringLiteral("TabSheet_General"));
    pages_->addTab(general, QStringLiteral("General"));

    auto* details = new QGroupBox(QStringLiteral("Exclusion Details:"), general);
    auto* form = new QVBoxLayout(details);
    form->addWidget(new QLabel(QStringLiteral("Value (full path to folder or file):")));
    auto* valueRow = new QHBoxLayout;
    eb_Source = new QLineEdit;
    eb_Source->setObjectName(QStringLiteral("eb_Source"));
    eb_Source->setMinimumWidth(ui::designedSize(420));
    b_Source = new QPushButton(QStringLiteral("..."));
    b_Source->setObjectName(QStringLiteral("b_Source"));
    // With autoDefault off, focusing the browse button does not make it the default, so Enter
    // still presses b_Ok.
    b_Source->setAutoDefault(false);
    b_Source->setFixedWidth(ui::designedSize(40));
    valueRow->addWidget(eb_Source);
    valueRow->addWidget(b_Source);
    form->addLayout(valueRow);
    form->addWidget(new QLabel(QStringLiteral("Type:")));
    cob_Type = new QComboBox;
    cob_Type->setObjectName(QStringLiteral("cob_Type"));
    cob_Type->addItem(QStringLiteral("Folder or File"));
    cob_Type->setCurrentIndex(0);
    form->addWidget(cob_Type, 0, Qt::AlignLeft);
    form->addSpacing(ui::designedSize(8));
    form->addWidget(new QLabel(QStringLiteral("Notes:")));
    auto* notes = new QLabel(QStringLiteral(
        "Enter the full path to a file or folder. The Exclusion value is not case sensitive."));
    notes->setWordWrap(true);
    form->addWidget(notes);
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(details);

    lb_Messages = messageLabel();
    b_Ok = new QPushButton(QStringLiteral("Ok"));
    b_Ok->setObjectName(QStringLiteral("b_Ok"));
    b_Ok->setDefault(true);
    b_Cancel = new QPushButton(QStringLiteral("Cancel"));
    b_Cancel->setObjectName(QStringLiteral("b_Cancel"));
    b_Cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lb_Messages, 1);
    buttons->addWidget(b_Ok);
    buttons->addWidget(b_Cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addLayout(buttons);
    // SetMinimumSize keeps the dialog from being shrunk below what the layout needs.
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    connect(b_Source, &QPushButton::clicked, this, &TForm_AddEditExclusions::b_SourceClick);
    connect(b_Ok, &QPushButton::clicked, this, &TForm_AddEditExclusions::b_OkClick);
    connect(b_Cancel, &QPushButton::clicked, this, &TForm_AddEditExclusions::b_CancelClick);
    // textEdited fires only on user typing, not on setText, so a stale error clears as the user
    // types while loading in FormShow leaves the label alone.
    connect(eb_Source, &QLineEdit::textEdited, lb_Messages, &QLabel::clear);
}

void TForm_AddEditExclusions::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // showEvent runs on every show, for example after a minimize and restore, so `shown_` limits
    // loading to the first one.
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TForm_AddEditExclusions::FormShow() {
    if (!exclusion_) {
        eb_Source->setFocus();
        eb_Source->setCursorPosition(0);
        return;
    }
    eb_Source->setText(fromRecord(exclusion_->VALUE));
    // Only "Folder or File" can be made here; a stored REGEX entry shows as the list's only item
    // and becomes a path when saved, as the run can only match paths.
    cob_Type->setCurrentIndex(exclusion_->TYPE >= 0 && exclusion_->TYPE < cob_Type->count() ? exclusion_->TYPE : 0);
}

void TForm_AddEditExclusions::b_SourceClick() {
    // `path` is in and out: the picker starts from the folder derived from the current text and
    // rewrites the field only when the user confirms.
    QString path = pickerStart(eb_Source->text());
    if (pickers_.browseForFolder(&pickers_.placement, this, path, QStringLiteral("Browse for folders")))
        eb_Source->setText(path);
}

void TForm_AddEditExclusions::b_OkClick() {
    std::string value;
    // The value is converted to record form and checked against homeFolder(); nothing reaches the
    // location unless this returns true, so a failed Ok followed by Cancel leaves the list
    // untouched.
    if (!storedExclusionValue(toRecord(eb_Source->text()), homeFolder(), value)) {
        ui::flashError(this, QStringLiteral("Exclusion value must be a full path."), lb_Messages, eb_Source);
        return;
    }
    // Written into the job editor's draft only: the model sees it when the job is saved.
    if (!exclusion_) {
        // The location owns the new record through its unique_ptr; `exclusion_` only points into
        // that list.
        location_.Exclusions.push_back(std::make_unique<EXCLUSION_t>());
        exclusion_ = location_.Exclusions.back().get();
    }
    exclusion_->AID = 0;
    exclusion_->Location = &location_;
    exclusion_->VALUE = value;
    // currentIndex() is -1 when the list has no selection, so -1 is stored as 0.
    exclusion_->TYPE = cob_Type->currentIndex() < 0 ? 0 : cob_Type->currentIndex();
    accept();
}

void TForm_AddEditExclusions::b_CancelClick() { reject(); }
