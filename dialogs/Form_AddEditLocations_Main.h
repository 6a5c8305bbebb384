#pragma once

#include <QDialog>
#include <QString>

#include "engine/model.h"
#include "ui/browse_dialogs.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeView;

namespace dialogs {
class ExclusionListModel;
}

// The modal editor of one location of a job: source, target, target structure, the mirror
// option and the location's exclusions. It writes into the job editor's draft (never the
// model's records); the location reaches the model and the catalogue when the job is saved.
class TForm_AddEditLocations : public QDialog {
    Q_OBJECT
public:
    // `job` is the job editor's draft; `location` (one of its locations) is null for a new
    // location, which is then appended to the draft and handed back through it.
    TForm_AddEditLocations(QWidget* owner, engine::Model& model, JOB_t& job, LOCATION_t*& location);

    QTabWidget* PageControl1 = nullptr;
    QLineEdit* eb_Source = nullptr;
    QPushButton* b_Source = nullptr;
    QLineEdit* eb_Target = nullptr;
    QPushButton* b_Target = nullptr;
    QLineEdit* eb_TargetStructure = nullptr;
    QPushButton* b_TargetStructure = nullptr;
    QCheckBox* cb_Sync = nullptr;
    QCheckBox* cb_Versions = nullptr;
    QLineEdit* eb_Versions = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* b_AddExclusion = nullptr;
    QToolButton* b_EditExclusion = nullptr;
    QToolButton* b_DeleteExclusion = nullptr;
    QTreeView* lv_Exclusions = nullptr;
    QMenu* pum_Exclusions = nullptr;
    QAction* pop_Edit = nullptr;
    QAction* pop_Delete = nullptr;
    QLabel* lb_Messages = nullptr;
    QPushButton* b_Ok = nullptr;
    QPushButton* b_Cancel = nullptr;

    void b_SourceClick();
    void b_TargetClick();
    void b_TargetStructureClick();
    void b_OkClick();
    void b_CancelClick();
    void b_AddExclusionClick();
    void lv_ExclusionsDblClick();
    void b_DeleteExclusionClick();
    void lv_ExclusionsClick();
    void MenuItemsEnable();

    bool changed() const { return changed_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A mirror must not be aimed at the home folder, "/" or a folder holding the source
    // (refused in the message label), and items it would delete at once are asked about. The
    // pointers are what the user typed (null: the stored value stays).
    bool mirrorTargetAccepted(bool isNew, const std::string* source, const std::string* target,
                              const std::string* structure);

    void FormShow();
    void OnChangeOccur();
    void cb_VersionsClick();
    void eb_VersionsChange();
    void openExclusionEditor(EXCLUSION_t* exclusion);
    void setSelectedExclusion();

    engine::Model& model_;
    JOB_t& job_;
    LOCATION_t*& location_;
    EXCLUSION_t* selectedExclusion_ = nullptr;
    dialogs::ExclusionListModel* exclusions_ = nullptr;
    ui::BrowseDialogs pickers_;
    bool loaded_ = false;
    bool changed_ = false;
    bool shown_ = false;
    // The texts as loaded: a field the user did not touch keeps its stored bytes.
    QString loadedSource_, loadedTarget_, loadedStructure_;
};
