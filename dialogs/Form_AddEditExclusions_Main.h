#pragma once

#include <QDialog>

#include "engine/model.h"
#include "ui/browse_dialogs.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The small modal editor of one exclusion of a location. It writes into the job editor's
// draft; the exclusion reaches the model and the catalogue when its job is saved.
class TForm_AddEditExclusions : public QDialog {
    Q_OBJECT
public:
    // `exclusion` is null for a new one, which is then stored through it.
    TForm_AddEditExclusions(QWidget* owner, engine::Model& model, LOCATION_t& location, EXCLUSION_t*& exclusion);

    QLineEdit* eb_Source = nullptr;
    QPushButton* b_Source = nullptr;
    QComboBox* cob_Type = nullptr;
    QLabel* lb_Messages = nullptr;
    QPushButton* b_Ok = nullptr;
    QPushButton* b_Cancel = nullptr;

    void b_SourceClick();
    void b_OkClick();
    void b_CancelClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    engine::Model& model_;
    LOCATION_t& location_;
    EXCLUSION_t*& exclusion_;
    ui::BrowseDialogs pickers_;
    QTabWidget* pages_ = nullptr;
    bool shown_ = false;
};
