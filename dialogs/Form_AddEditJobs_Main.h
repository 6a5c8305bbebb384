#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>

#include "engine/model.h"
#include "scheduler/recurrence.h"
#include "ui/browse_dialogs.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeView;
class QWidget;

namespace dialogs {
class LocationListModel;
}

// The modal editor of a job: name and description with its locations, the before and after
// scripts, and the schedule. It edits the model's in-memory job under its lock; the first
// change makes the job EDITING so the scheduler leaves it alone. "Save" writes the job and
// stores it in the catalogue in one hold of the lock; the job stays EDITING until then.
class TForm_AddEditJobs : public QDialog {
    Q_OBJECT
public:
    // `job` is null for a new job: the editor creates it, adds it to the model and hands it back
    // through `job`; closing without a save removes it again (and `job` becomes null).
    TForm_AddEditJobs(QWidget* owner, engine::Model& model, JOB_t*& job);

    // After a save the job is left EDITING, so that whoever opened the editor can store it again
    // and repaint before the scheduler may start it. This makes it IDLE (with no run requested).
    static void releaseAfterSave(engine::Model& model, std::int64_t aid);
    // By default a save ends with the job IDLE. With this set the job stays EDITING after the
    // save until releaseAfterSave is called (the main window stores it again first).
    void setKeepEditingAfterSave(bool keep) { keepEditingAfterSave_ = keep; }

    // General
    QTabWidget* PageControl1 = nullptr;
    QLineEdit* eb_JOBName = nullptr;
    QLineEdit* eb_Description = nullptr;
    QToolBar* tb_Locations = nullptr;
    QToolButton* b_AddLocation = nullptr;
    QToolButton* b_EditLocation = nullptr;
    QToolButton* b_DeleteLocation = nullptr;
    QTreeView* lv_Locations = nullptr;
    QMenu* pum_Locations = nullptr;
    QAction* pop_Edit = nullptr;
    QAction* pop_Delete = nullptr;
    // Scripting
    QCheckBox* cb_Scripting = nullptr;
    QGroupBox* gb_Before = nullptr;
    QGroupBox* gb_After = nullptr;
    QLabel* lb_Before = nullptr;
    QLabel* lb_After = nullptr;
    QLabel* lb_WaitTime = nullptr;
    QLineEdit* eb_BatchBEFORE = nullptr;
    QPushButton* b_Before = nullptr;
    QLineEdit* eb_ScriptWaitTime = nullptr;
    QLineEdit* eb_BatchAFTER = nullptr;
    QPushButton* b_After = nullptr;
    QCheckBox* cb_ScriptRunOnError = nullptr;
    QCheckBox* cb_ScriptRunHidden = nullptr;
    // Schedule
    QCheckBox* cb_Disabled = nullptr;
    QLabel* lb_StartDate = nullptr;
    QLabel* lb_Time = nullptr;
    QLabel* lb_Interval = nullptr;
    QDateEdit* dtp_Schedule = nullptr;
    QComboBox* cob_Time_Hour = nullptr;
    QComboBox* cob_Time_Minute = nullptr;
    QComboBox* cob_Time_AMPM = nullptr;
    QComboBox* cob_Time_Interval = nullptr;
    QLabel* lb_IntervalPattern = nullptr;
    QGroupBox* GroupBox_Pattern = nullptr;
    QStackedWidget* pattern_Panels = nullptr;
    QWidget* Panel_NONE = nullptr;
    QWidget* Panel_Daily = nullptr;
    QWidget* Panel_Weekly = nullptr;
    QWidget* Panel_Monthly = nullptr;
    QWidget* Panel_Yearly = nullptr;
    QLabel* lb_NoneText = nullptr;
    QLabel* lb_DST = nullptr;
    QRadioButton* rb_Daily_EveryDays = nullptr;
    QLineEdit* eb_Daily_EveryDay = nullptr;
    QRadioButton* rb_Daily_EveryDay = nullptr;
    QLineEdit* eb_Weekly_EveryWeek = nullptr;
    std::array<QCheckBox*, 7> cb_Weekly{};  // cb_Weekly_Sunday ... cb_Weekly_Saturday
    QRadioButton* rb_Monthly_DayEveryMonths = nullptr;
    QLineEdit* eb_Monthly_MonthDay = nullptr;
    QLineEdit* eb_Monthly_EveryMonth = nullptr;
    QRadioButton* rb_Monthly_WhichDayEveryMonths = nullptr;
    QComboBox* cb_Monthly_MonthSection = nullptr;
    QComboBox* cb_Monthly_TypeDay = nullptr;
    QLineEdit* eb_Monthly2_EveryMonth = nullptr;
    QRadioButton* rb_Yearly_Month_Day = nullptr;
    QComboBox* cb_Yearly_Month = nullptr;
    QLineEdit* eb_Yearly_MonthDay = nullptr;
    QRadioButton* rb_Yearly_WhichMonth_Day = nullptr;
    QComboBox* cb_Yearly_MonthSection = nullptr;
    QComboBox* cb_Yearly_TypeDay = nullptr;
    QComboBox* cb_Yearly2_Month = nullptr;
    // Bottom
    QLabel* lb_Messages = nullptr;
    QPushButton* b_Ok = nullptr;
    QPushButton* b_Cancel = nullptr;

    void b_OkClick();
    void b_CancelClick();
    void b_AddLocationClick();
    void lv_LocationsDblClick();
    void b_DeleteLocationClick();
    void lv_LocationsClick();
    void MenuItemsEnable();
    void b_BeforeClick();
    void b_AfterClick();
    void OnChangeOccur(QObject* sender);
    void OnIntervalChange();

    bool changed() const { return changed_; }
    // The schedule page's values as the codec sees them.
    scheduler::ScheduleForm scheduleForm() const;
    void showScheduleForm(const scheduler::ScheduleForm& form);

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildGeneralPage();
    QWidget* buildScriptingPage();
    QWidget* buildSchedulePage();
    QWidget* buildPatternPanels();
    void connectChanges();
    void FormShow();
    void applyScriptingRule();
    void applyDisabledRule();
    void openLocationEditor(LOCATION_t* location);
    void pickScript(QLineEdit* edit);
    bool showScheduleCheck(const scheduler::ScheduleCheck& check);
    // True (after flashing the message) when a script path is not a full path.
    bool scriptNotFullPath();
    bool scriptsNeedMention();
    // At least one location and a name no other job has; false (said in the message label,
    // the control flashed) otherwise.
    bool generalPageAcceptable();
    // A one-time job whose start the user set in the past runs at once: asked first. False
    // when the user wants to change it.
    bool pastStartAccepted();
    void removeNewJob();
    void writeJob(JOB_t& job, const scheduler::ScheduleForm& form);

    engine::Model& model_;
    JOB_t*& job_;
    LOCATION_t* selectedLocation_ = nullptr;
    dialogs::LocationListModel* locations_ = nullptr;
    ui::BrowseDialogs pickers_;
    std::int64_t openedAt_ = 0;
    bool loaded_ = false;
    bool changed_ = false;
    bool shown_ = false;
    bool keepEditingAfterSave_ = false;
    // What the controls showed when loaded: a field the user did not change keeps its stored
    // bytes (a name or path that is not valid UTF-8 survives an edit of another field).
    QString loadedName_, loadedDescription_, loadedBefore_, loadedAfter_, loadedWait_;
    std::int64_t loadedStart_ = 0;
    int loadedPattern_ = 0;
    std::string loadedBlock_;
    // The script texts whose problem lb_Messages showed at the last Save; a second Save stores them.
    QString mentionedScripts_;
};
