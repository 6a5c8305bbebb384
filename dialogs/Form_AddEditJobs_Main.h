#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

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
// scripts, and the schedule. It edits a draft, a copy of the job the model hands out, so it
// never holds the model while the user types or answers a question. Opened on an IDLE job it
// makes the job EDITING, so the scheduler leaves it alone; opened while the job runs, the
// editor may still be used and "Save" stores the draft once the run is over. Cancel ends the
// fence and leaves the job as it was.
class TForm_AddEditJobs : public QDialog {
    Q_OBJECT
public:
    // `aid` is 0 for a new job, which reaches the model only when saved.
    TForm_AddEditJobs(QWidget* owner, engine::Model& model, std::int64_t aid);
    ~TForm_AddEditJobs() override;

    // The job's AID: 0 for a new job until it was saved.
    std::int64_t jobAid() const { return aid_; }
    // The draft being edited (created when the editor is shown).
    const JOB_t* draft() const { return draft_.get(); }
    JOB_t* draft() { return draft_.get(); }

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
    void endFence();
    // Writes the controls into the draft; true when the schedule (or the disabled flag) was
    // changed, false when the stored schedule is to stay as the scheduler keeps it.
    bool writeJob(JOB_t& job, const scheduler::ScheduleForm& form);

    engine::Model& model_;
    std::int64_t aid_ = 0;
    std::unique_ptr<JOB_t> draft_;
    bool fenced_ = false;  // this editor made the job EDITING
    LOCATION_t* selectedLocation_ = nullptr;
    dialogs::LocationListModel* locations_ = nullptr;
    ui::BrowseDialogs pickers_;
    std::int64_t openedAt_ = 0;
    bool loaded_ = false;
    bool changed_ = false;
    bool shown_ = false;
    // What the controls showed when loaded: a field the user did not change keeps its stored
    // bytes (a name or path that is not valid UTF-8 survives an edit of another field).
    QString loadedName_, loadedDescription_, loadedBefore_, loadedAfter_, loadedWait_;
    std::int64_t loadedStart_ = 0;
    int loadedPattern_ = 0;
    std::string loadedBlock_;
    // The script texts whose problem lb_Messages showed at the last Save; a second Save stores them.
    QString mentionedScripts_;
};
