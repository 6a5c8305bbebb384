#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "installer/install_feedback.h"
#include "installer/install_options.h"
#include "installer/install_places.h"
#include "installer/payloads.h"
#include "installer/qinstall.h"
#include "ui/browse_dialogs.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace installer {

// What the wizard works with, so tests can give it places in their own folders, small
// payloads, no running application and no real waiting.
struct WizardSetup {
    InstallPlaces places = InstallPlaces::current();
    PayloadSource payloads;
    QInstall::CloseRunning closeRunningInstance;
    QInstall::StartProgram startProgram;   // starts the installed program again, hidden
    std::function<void(int)> waitSeconds;  // empty: wait with the window responsive
};

// The installer's five-page wizard: licence, components and folder, summary, progress, finish.
class TForm1 : public QWidget, private InstallFeedback {
    Q_OBJECT
public:
    explicit TForm1(WizardSetup setup, QWidget* parent = nullptr);

    unsigned currentPage() const { return currentPage_; }
    const InstallOptions& options() const { return options_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Direction { Forward, Back };
    void showPage(Direction direction);
    void setUpPage();
    void runInstallation();
    void readOptions();
    void buildSummary();
    // The finish page's word on the copies closed for the installation; empty when none was.
    QString restartText() const;

    void b_NextClick();
    void b_BackClick();
    void b_CancelClick();
    void b_BrowseClick();
    void cb_AdvancedManualInstallClick();
    // Asks the Part's exit question; true when the answer is Yes.
    bool confirmExit();

    // InstallFeedback, shown on the progress page.
    void setStatus(const QString& text) override;
    void step() override;
    void fill() override;
    void pump() override;
    void waitSeconds(int seconds) override;
    void showError(const QString& text) override;

    QWidget* buildLicensePage();
    QWidget* buildComponentsPage();
    QWidget* buildSummaryPage();
    QWidget* buildProgressPage();
    QWidget* buildFinishPage();

    WizardSetup setup_;
    QInstall worker_;
    unsigned currentPage_ = 0;
    QString defaultFolder_;
    QString browseFolder_;
    QString installationLog_;
    const QString summaryIndent_ = "     ";
    ui::BrowseDialogs pickers_;
    InstallOptions options_;
    bool captionCompleted_ = false;
    bool installing_ = false;
    bool exitAfterInstallation_ = false;
    bool closingConfirmed_ = false;

    QLabel* lb_Heading;
    QLabel* lb_Message;
    QStackedWidget* pages_;
    QPushButton* b_Back;
    QPushButton* b_Next;
    QPushButton* b_Cancel;
    QRadioButton* rb_Agree;
    QRadioButton* rb_Disagree;
    QCheckBox* cb_InstallApplication;
    QCheckBox* cb_NoShortcuts;
    QCheckBox* cb_AdvancedManualInstall;
    QLineEdit* eb_InstallFolder;
    QPlainTextEdit* mem_Summary;
    QLabel* lb_InstallScope;
    QProgressBar* pb_Progress;
    QLabel* lb_Status;
    QPlainTextEdit* mem_Log;
    QLabel* lb_Restart;
};

}  // namespace installer
