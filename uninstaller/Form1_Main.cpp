/*
 * Runs the uninstaller as a wizard window. Four page widgets go into the stack built by
 * buildWizardFrame; pages are known by the numbers 1, 3, 4 and 5, and kPages maps each to its
 * stack index. showPage sets the heading and buttons for each page, and Next walks 1, 3, then the
 * removal on page 4, then 5. closeEvent lets the window close only after a confirmation or on the
 * finished page.
 */
#include "uninstaller/Form1_Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>

#include "installer/wizard_frame.h"
#include "ui/message_box.h"
#include "ui/window_helpers.h"

namespace uninstaller {

namespace {

const char* const kCaption = "Application Uninstaller for Quenlow";
// Indent for the folder lines in the summary text.
const QString kIndent = "     ";

using installer::place;

// The pages in the order the forward button walks them, by their numbers.
constexpr int kPages[] = {1, 3, 4, 5};

// Finds the page's stack index: page 4 gives 2, and a number that is not listed, such as 2, gives
// -1.
int pageIndex(int page) {
    for (int i = 0; i < 4; ++i)
        if (kPages[i] == page) return i;
    return -1;
}

}  // namespace

TForm1::TForm1(Installation installation, UninstallerSetup setup, QWidget* parent)
    : QWidget(parent), installation_(std::move(installation)), setup_(std::move(setup)) {
    const installer::WizardFrame frame = installer::buildWizardFrame(
        *this, kCaption, {buildStartPage(), buildReadyPage(), buildUninstallingPage(), buildFinishedPage()});
    lb_Heading = frame.heading;
    lb_Message = frame.message;
    pages_ = frame.pages;
    b_Back = frame.back;
    b_Next = frame.next;
    b_Cancel = frame.cancel;
    connect(b_Back, &QPushButton::clicked, this, &TForm1::b_BackClick);
    connect(b_Next, &QPushButton::clicked, this, &TForm1::b_NextClick);
    connect(b_Cancel, &QPushButton::clicked, this, &TForm1::b_CancelClick);

    // Centres the form on the primary screen's available area at its current size.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Sets the buttons and heading for the first page.
    showPage(1);
}

QWidget* TForm1::buildStartPage() {
    auto* page = new QWidget;
    page->setObjectName("Panel_Start_1");
    installer::sidePicture(page, ":/uninstaller/side.svg");
    place(new QLabel("This will remove Strandkeep from this computer.", page), 232, 120);
    place(new QLabel("Click Next to continue.", page), 232, 150);
    return page;
}

QWidget* TForm1::buildReadyPage() {
    auto* page = new QWidget;
    page->setObjectName("Panel_Content_3_Ready");
    place(new QLabel("Click Remove when you are ready to remove Strandkeep.", page), 16, 24);
    // The summary is made once, at construction, from the installation_ given to the constructor.
    mem_Summary = place(new QPlainTextEdit(page), 16, 56, 648, 281);
    mem_Summary->setObjectName("mem_Summary");
    mem_Summary->setReadOnly(true);
    mem_Summary->setLineWrapMode(QPlainTextEdit::NoWrap);
    installer::setButtonFace(mem_Summary);
    mem_Summary->setPlainText(summaryText());
    return page;
}

QWidget* TForm1::buildUninstallingPage() {
    auto* page = new QWidget;
    page->setObjectName("Panel_Content_4_Installing");
    place(new QLabel("Please wait while Uninstall configures your computer...", page), 16, 96);
    lb_Status = place(new QLabel(page), 24, 120, 630, 20);
    lb_Status->setObjectName("lb_Status");
    pb_Progress = place(new QProgressBar(page), 16, 150, 640, 20);
    pb_Progress->setObjectName("pb_Progress");
    // The bar counts removal steps from 0 to kRemovalSteps; setProgress sets how many are done.
    pb_Progress->setRange(0, kRemovalSteps);
    pb_Progress->setValue(0);
    pb_Progress->setTextVisible(false);
    return page;
}

QWidget* TForm1::buildFinishedPage() {
    auto* page = new QWidget;
    page->setObjectName("Panel_Content_5_Finished");
    installer::sidePicture(page, ":/uninstaller/side.svg");
    place(new QLabel("Uninstall is finished with your computer.", page), 232, 120);
    place(new QLabel("Click Finish to exit.", page), 232, 150);
    // Recorded files that were changed since the installation stay, and are named here.
    mem_Kept = place(new QPlainTextEdit(page), 232, 180, 432, 157);
    mem_Kept->setObjectName("mem_Kept");
    mem_Kept->setReadOnly(true);
    installer::setButtonFace(mem_Kept);
    // Stays hidden unless remove finds files that were kept.
    mem_Kept->setVisible(false);
    return page;
}

QString TForm1::summaryText() const {
    // Checks run in order: an all-users installation (only root may remove it), no record at all,
    // an unusable record, and otherwise the normal summary.
    if (installation_.installedForAllUsers)
        return "Strandkeep is installed for all users of this computer, as recorded in\n" + kIndent +
               installer::InstallPlaces::forUser(0).uninstallSettingsFile +
               "\nOnly root can remove it: start the uninstaller as root (for example with sudo).\n\nNothing will "
               "be removed.";
    if (!installation_.recorded)
        return "Strandkeep is not installed: there is no uninstall entry in\n" + kIndent +
               installation_.places.uninstallSettingsFile + "\n\nNothing will be removed.";
    if (!installation_.usable()) {
        const QString problem = installation_.recordProblem();
        // The record's own problem is shown only for an absolute location other than "/"; for "/"
        // or a relative path, the location itself is named as impossible.
        if (!problem.isEmpty() && QDir::isAbsolutePath(installation_.installLocation) &&
            QDir::cleanPath(installation_.installLocation) != "/")
            return problem + "\n\nNothing will be removed.";
        return "The uninstall entry names the installation folder \"" + installation_.installLocation +
               "\",\nwhich cannot be an installation folder.\n\nNothing will be removed.";
    }
    return "Uninstall location:\n" + kIndent + installation_.installLocation +
           "\n\nSelected components to remove:\n" + kIndent + "Strandkeep";
}

void TForm1::showPage(int page) {
    currentPage_ = page;
    switch (page) {
    case 1:
        lb_Heading->setText("Uninstall Strandkeep");
        lb_Message->setText("This will remove Strandkeep from your computer.");
        b_Next->setText("Next");
        b_Back->setEnabled(false);
        b_Next->setEnabled(true);
        b_Cancel->setEnabled(true);
        break;
    case 3:
        lb_Heading->setText("Ready to uninstall");
        lb_Message->setText("Uninstall is now ready to remove the following components from your computer.");
        b_Next->setText("Remove");
        b_Back->setEnabled(true);
        b_Next->setEnabled(true);
        b_Cancel->setEnabled(true);
        break;
    case 4:
        lb_Heading->setText("Uninstalling");
        lb_Message->setText("Please wait while Uninstall removes components from your computer.");
        // The Finish label is set now, while disabled, so the same button shows it on page 5.
        b_Next->setText("Finish");
        // The removal takes a moment and is not undone halfway.
        b_Back->setEnabled(false);
        b_Next->setEnabled(false);
        b_Cancel->setEnabled(false);
        break;
    case 5:
        lb_Heading->setText("Finished");
        lb_Message->setText("Uninstall has finished removing components from your computer.");
        b_Next->setText("Finish");
        b_Back->setEnabled(false);
        b_Next->setEnabled(true);
        b_Cancel->setEnabled(false);
        break;
    }
    pages_->setCurrentIndex(pageIndex(page));
}

void TForm1::b_NextClick() {
    switch (currentPage_) {
    case 1: showPage(3); break;
    // On the Ready page the forward button is "Remove" and starts the removal; page 4 has every
    // button disabled.
    case 3: remove(); break;
    case 5:
        // Marks the close as wanted, so closeEvent accepts it.
        closingConfirmed_ = true;
        close();
        break;
    default: break;
    }
}

void TForm1::b_BackClick() {
    if (currentPage_ == 3) showPage(1);
}

void TForm1::remove() {
    showPage(4);
    // Repaints and pumps events so page 4 shows before the blocking removal starts.
    repaint();
    QApplication::processEvents();
    // A copy left running from a removed program file would go on with its tray icon and its
    // scheduler; it is asked to close first, over the same checked socket as the installer's.
    setStatus("Checking to see if another instance of Strandkeep is running. Please wait ...");
    // Closing is attempted only for a usable installation, and only when the callback is set; the
    // 5-second wait runs only when it reports any result.
    if (installation_.usable() && setup_.closeRunningInstance && setup_.closeRunningInstance().any()) {
        setStatus("Shutting down Strandkeep. Please wait ...");
        // The injected wait is used when given; otherwise the event-processing ui::waitSeconds.
        if (setup_.waitSeconds) setup_.waitSeconds(5);
        else ui::waitSeconds(5);
    }
    // Returns the recorded files that were kept; the form is passed as the second argument.
    const QStringList kept = removeInstallation(installation_, *this);
    if (!kept.isEmpty()) {
        mem_Kept->setPlainText("These files were kept:\n" + kept.join(u'\n'));
        mem_Kept->setVisible(true);
    }
    showPage(5);
}

void TForm1::b_CancelClick() {
    // Only an explicit Yes exits.
    if (ui::showMessage(this, ui::MessageKind::Confirmation, "Do you want to exit Uninstall?",
                        QMessageBox::Yes | QMessageBox::No, windowTitle()) != QMessageBox::Yes)
        return;
    closingConfirmed_ = true;
    close();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Page 5 closes without asking, as does any close already confirmed.
    if (closingConfirmed_ || currentPage_ == 5) {
        QWidget::closeEvent(event);
        return;
    }
    // While removing (page 4), a close is ignored without asking; on other pages it goes through
    // the same confirmation as Cancel.
    event->ignore();
    if (currentPage_ != 4) b_CancelClick();
}

void TForm1::setStatus(const QString& text) { lb_Status->setText(text); }

void TForm1::setProgress(int stepsDone) { pb_Progress->setValue(stepsDone); }

// Lets the window repaint and respond during long work on the UI thread.
void TForm1::pump() { QApplication::processEvents(); }

}  // namespace uninstaller
