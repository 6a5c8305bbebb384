#pragma once

#include <QWidget>
#include <functional>

#include "installer/running_instance.h"
#include "uninstaller/removal.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace uninstaller {

// What the wizard asks of the world besides the files, so tests can stand in for it.
struct UninstallerSetup {
    // Asks running copies to close before their program file goes; empty: none is asked.
    std::function<installer::ClosedCopies()> closeRunningInstance;
    std::function<void(int)> waitSeconds;  // empty: wait with the window responsive
};

// The uninstaller's wizard: start, ready (what will be removed), uninstalling, finished.
class TForm1 : public QWidget, private RemovalFeedback {
    Q_OBJECT
public:
    explicit TForm1(Installation installation, UninstallerSetup setup = {}, QWidget* parent = nullptr);

    // 1 start, 3 ready, 4 uninstalling, 5 finished.
    int currentPage() const { return currentPage_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showPage(int page);
    void b_NextClick();
    void b_BackClick();
    void b_CancelClick();
    void remove();
    QString summaryText() const;

    void setStatus(const QString& text) override;
    void setProgress(int stepsDone) override;
    void pump() override;

    QWidget* buildStartPage();
    QWidget* buildReadyPage();
    QWidget* buildUninstallingPage();
    QWidget* buildFinishedPage();

    Installation installation_;
    UninstallerSetup setup_;
    int currentPage_ = 0;
    bool closingConfirmed_ = false;

    QLabel* lb_Heading;
    QLabel* lb_Message;
    QStackedWidget* pages_;
    QPushButton* b_Back;
    QPushButton* b_Next;
    QPushButton* b_Cancel;
    QPlainTextEdit* mem_Summary;
    QLabel* lb_Status;
    QProgressBar* pb_Progress;
    QPlainTextEdit* mem_Kept;
};

}  // namespace uninstaller
