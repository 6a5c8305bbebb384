/*
 * Drives the installer as a five-page wizard. The current page number, 1 to 5, picks the stacked
 * page at index number minus one. Next and Back step that number, and setUpPage sets buttons and
 * headings for it. The summary page copies the controls into options_, and entering the progress
 * page runs the whole installation synchronously through worker_, with this widget answering its
 * feedback calls on the progress bar and status label. Cancel and the title bar's close box share
 * one path: the exit question, deferred while the installation runs, with closingConfirmed_
 * letting the final close through.
 */
#include "installer/Form1_Main.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStandardPaths>

#include "installer/wizard_frame.h"
#include "ui/browse_dialogs.h"
#include "ui/message_box.h"
#include "ui/window_helpers.h"

namespace installer {

namespace {

using ui::designedSize;

const char* const kCaption = "Strandkeep Installer";
const char* const kExitQuestion =
    "Do you want to exit Setup?\n\nSetup is not complete if you exit now, the program will not be install. You may "
    "run Setup at another time to complete the installation.\n\nExit Setup?";

// Renders the icon resource at the width and height passed through designedSize, centred in its
// label.
QLabel* picture(QWidget* parent, const QString& resource, int width, int height) {
    auto* label = new QLabel(parent);
    label->setPixmap(QIcon(resource).pixmap(designedSize(width), designedSize(height)));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Reads the licence bundled as a Qt resource; when it cannot be opened the licence box stays
// empty.
QString licenseText() {
    QFile file(":/installer/LICENSE");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

// setup_ is declared before worker_, so it is moved in first and worker_ is then built from its
// members; declaring worker_ first would build it from a setup_ not yet initialised.
TForm1::TForm1(WizardSetup setup, QWidget* parent)
    : QWidget(parent), setup_(std::move(setup)),
      worker_(setup_.places, setup_.payloads, setup_.closeRunningInstance, setup_.startProgram) {
    // The five pages are built in wizard order, so page number n shows stack index n - 1.
    const WizardFrame frame = buildWizardFrame(
        *this, kCaption,
        {buildLicensePage(), buildComponentsPage(), buildSummaryPage(), buildProgressPage(), buildFinishPage()});
    frame.band->setObjectName("Panel_Top");
    lb_Heading = frame.heading;
    lb_Message = frame.message;
    pages_ = frame.pages;
    b_Back = frame.back;
    b_Next = frame.next;
    b_Cancel = frame.cancel;
    connect(b_Back, &QPushButton::clicked, this, &TForm1::b_BackClick);
    connect(b_Next, &QPushButton::clicked, this, &TForm1::b_NextClick);
    connect(b_Cancel, &QPushButton::clicked, this, &TForm1::b_CancelClick);

    // currentPage_ starts at 0, so this first forward step lands on page 1, the licence.
    defaultFolder_ = setup_.places.defaultFolder;
    eb_InstallFolder->setText(defaultFolder_);
    showPage(Direction::Forward);
}

QWidget* TForm1::buildLicensePage() {
    auto* page = new QWidget;
    page->setObjectName("Panel_License");
    auto* text = place(new QPlainTextEdit(page), 16, 24, 648, 249);
    text->setObjectName("mem_License");
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Monospace licence text at nine tenths of the box's default size; the style hint lets Qt pick
    // another fixed-width face when this family is missing.
    QFont fixed("DejaVu Sans Mono");
    fixed.setStyleHint(QFont::Monospace);
    fixed.setPointSizeF(text->font().pointSizeF() * 0.9);
    text->setFont(fixed);
    text->setPlainText(licenseText());
    auto* prompt = place(new QLabel("Press \"I Agree\" to accept this license, then press \"Next\" to continue. You "
                                    "must accept this license agreement to continue.",
                                    page),
                         16, 278, 648, 36);
    prompt->setWordWrap(true);
    rb_Agree = place(new QRadioButton("I Agree", page), 508, 319);
    rb_Agree->setObjectName("rb_Agree");
    rb_Disagree = place(new QRadioButton("I Disagree", page), 587, 319);
    rb_Disagree->setObjectName("rb_Disagree");
    // Right-aligned with the text box above, whatever the font's widths.
    rb_Disagree->move(designedSize(664) - rb_Disagree->width(), rb_Disagree->y());
    rb_Agree->move(rb_Disagree->x() - designedSize(12) - rb_Agree->width(), rb_Agree->y());
    // Only the radio buttons enable Next here, so Next stays disabled until "I Agree" is clicked.
    rb_Disagree->setChecked(true);
    connect(rb_Agree, &QRadioButton::clicked, this, [this] { b_Next->setEnabled(true); });
    connect(rb_Disagree, &QRadioButton::clicked, this, [this] { b_Next->setEnabled(false); });
    return page;
}

QWidget* TForm1::buildComponentsPage() {
    auto* page = new QWidget;
    page->setObjectName("Panel_Components");
    place(picture(page, ":/icons/strandkeep.svg", 48, 48), 16, 8, 48, 48);
    cb_InstallApplication = place(new QCheckBox("Install Strandkeep and related files.", page), 16, 60);
    cb_InstallApplication->setObjectName("cb_InstallApplication");
    cb_InstallApplication->setChecked(true);
    // Only an installation by root reaches every user's menu.
    cb_NoShortcuts = place(new QCheckBox(setup_.places.systemWide
                                             ? "Do not create shortcut folder in the All Users group."
                                             : "Do not create shortcut folder in your own menu.",
                                         page),
                           16, 97);
    cb_NoShortcuts->setObjectName("cb_NoShortcuts");
    // Ticking this locks the two boxes above; see cb_AdvancedManualInstallClick.
    cb_AdvancedManualInstall = place(new QCheckBox("Advanced Manual Install", page), 16, 134);
    cb_AdvancedManualInstall->setObjectName("cb_AdvancedManualInstall");
    connect(cb_AdvancedManualInstall, &QCheckBox::clicked, this, &TForm1::cb_AdvancedManualInstallClick);
    place(picture(page, ":/installer/folder.svg", 40, 40), 16, 233, 40, 40);
    place(new QLabel("Install to the following location:", page), 16, 279);
    // The folder box's text is copied into options_ as typed on the summary page; nothing here
    // checks that the folder exists.
    eb_InstallFolder = place(new QLineEdit(page), 16, 301, 550, 26);
    eb_InstallFolder->setObjectName("eb_InstallFolder");
    auto* browse = place(new QPushButton("Browse...", page), 572, 299, 92, 29);
    browse->setObjectName("b_Browse");
    connect(browse, &QPushButton::clicked, this, &TForm1::b_BrowseClick);
    return page;
}

QWidget* TForm1::buildSummaryPage() {
    auto* page = new QWidget;
    page->setObjectName("Panel_Summary");
    place(new QLabel("Click Install to continue or Back if you want to review or change any settings.", page), 16, 24);
    mem_Summary = place(new QPlainTextEdit(page), 16, 56, 648, 252);
    mem_Summary->setObjectName("mem_Summary");
    mem_Summary->setReadOnly(true);
    mem_Summary->setLineWrapMode(QPlainTextEdit::NoWrap);
    mem_Summary->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mem_Summary->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setButtonFace(mem_Summary);
    // Which places the installation goes to follows from who runs the installer; say so
    // before anything is written.
    lb_InstallScope = place(new QLabel(page), 16, 314, 648, 36);
    lb_InstallScope->setObjectName("lb_InstallScope");
    lb_InstallScope->setWordWrap(true);
    return page;
}

QWidget* TForm1::buildProgressPage() {
    auto* page = new QWidget;
    page->setObjectName("Panel_Progress");
    place(new QLabel("Please wait while setup configures your computer...", page), 16, 96);
    pb_Progress = place(new QProgressBar(page), 16, 133, 640, 20);
    pb_Progress->setObjectName("pb_Progress");
    // With a range of 0 to 100 and step() adding 10, ten steps fill the bar.
    pb_Progress->setRange(0, 100);
    pb_Progress->setValue(0);
    pb_Progress->setTextVisible(false);
    lb_Status = place(new QLabel(page), 24, 176, 630, 20);
    lb_Status->setObjectName("lb_Status");
    return page;
}

QWidget* TForm1::buildFinishPage() {
    auto* page = new QWidget;
    page->setObjectName("Panel_Finish");
    sidePicture(page, ":/installer/side.svg");
    place(new QLabel("Setup has finished installing on your computer.", page), 232, 120);
    // Which running copies were closed and what becomes of them.
    lb_Restart = place(new QLabel(page), 232, 142, 432, 54);
    lb_Restart->setObjectName("lb_Restart");
    lb_Restart->setWordWrap(true);
    lb_Restart->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lb_Restart->setVisible(false);
    // The log box starts at the restart label's top; runInstallation moves it down when the label
    // has text.
    mem_Log = place(new QPlainTextEdit(page), 232, 142, 432, 195);
    mem_Log->setObjectName("mem_Log");
    mem_Log->setReadOnly(true);
    mem_Log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setButtonFace(mem_Log);
    return page;
}

void TForm1::showEvent(QShowEvent* event) {
    // Only the first show appends the version to the title and centres the window on its screen's
    // available area; later shows leave both alone.
    if (!captionCompleted_) {
        captionCompleted_ = true;
        setWindowTitle(windowTitle() + " " + kProductVersion);
        if (const QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
    }
    QWidget::showEvent(event);
}

void TForm1::showPage(Direction direction) {
    // currentPage_ is unsigned, and any number outside 1 to 5 falls to the default case, which
    // closes the window.
    currentPage_ = direction == Direction::Forward ? currentPage_ + 1 : currentPage_ - 1;
    setUpPage();
}

void TForm1::setUpPage() {
    switch (currentPage_) {
    case 1:
        lb_Heading->setText("License Agreement");
        lb_Message->setText("Please read the following license agreement.");
        b_Back->setVisible(false);
        b_Cancel->setVisible(true);
        b_Next->setText("Next");
        b_Next->setVisible(true);
        // Each arrival at the licence page, including by Back from page 2, resets the choice to
        // Disagree, so the licence has to be accepted again.
        b_Next->setEnabled(false);
        rb_Disagree->setChecked(true);
        pages_->setCurrentIndex(0);
        break;
    case 2:
        lb_Heading->setText("Choose Components");
        lb_Message->setText(
            "Please select the components to install. You may also change the default installation path.");
        b_Back->setVisible(true);
        b_Cancel->setVisible(true);
        b_Next->setText("Next");
        b_Next->setEnabled(true);
        pages_->setCurrentIndex(1);
        break;
    case 3:
        lb_Heading->setText("Ready to install");
        lb_Message->setText("Setup is now ready to install the following components onto your computer.");
        b_Back->setVisible(true);
        b_Cancel->setVisible(true);
        b_Next->setText("Install");
        b_Next->setEnabled(true);
        // options_ is refreshed here, so the installation uses the controls as they stood when the
        // summary was shown.
        buildSummary();
        pages_->setCurrentIndex(2);
        break;
    case 4:
        lb_Heading->setText("Installing");
        lb_Message->setText("Please wait while Setup installs components onto your computer.");
        b_Back->setVisible(false);
        b_Cancel->setVisible(true);
        b_Next->setVisible(false);
        pages_->setCurrentIndex(3);
        // runInstallation blocks and, once the steps return, itself steps on to page 5, so this
        // call nests a second setUpPage inside the first.
        runInstallation();
        break;
    case 5:
        lb_Heading->setText("Finished");
        lb_Message->setText("Setup has finished installing components onto your computer.");
        b_Back->setVisible(false);
        b_Cancel->setVisible(true);
        // Cancel becomes Finish; b_CancelClick closes without asking from page 5 on.
        b_Cancel->setText("Finish");
        b_Next->setVisible(false);
        pages_->setCurrentIndex(4);
        break;
    default:
        // Set before close() so that closeEvent accepts the close instead of asking again.
        closingConfirmed_ = true;
        close();
        break;
    }
}

void TForm1::runInstallation() {
    // Paints the progress page and processes pending events before the blocking worker call;
    // otherwise the previous page would stay on screen while the steps run.
    repaint();
    QApplication::processEvents();
    // While installing_ is set, a Cancel answered Yes only sets exitAfterInstallation_. Such
    // clicks reach the window through pump() during the steps.
    installing_ = true;
    worker_.install(options_, *this, installationLog_);
    installing_ = false;
    const QString restart = restartText();
    lb_Restart->setText(restart);
    lb_Restart->setVisible(!restart.isEmpty());
    // The log box moves down below the restart text when both are shown.
    const int logTop = restart.isEmpty() ? 142 : 200;
    // Example: with restart text the log spans 200 to 337 designed units, 137 high, below the
    // label's 142 to 196; without it, it spans 142 to 337, 195 high.
    mem_Log->setGeometry(designedSize(232), designedSize(logTop), designedSize(432), designedSize(337 - logTop));
    // When installationLog_ is still empty after the steps, the box is hidden and the finish page
    // shows only its message.
    if (installationLog_.isEmpty()) {
        mem_Log->setVisible(false);
    } else {
        mem_Log->setPlainText(installationLog_);
        mem_Log->setVisible(true);
    }
    // A Cancel confirmed while the steps ran ends the program now that they have returned.
    if (exitAfterInstallation_) {
        closingConfirmed_ = true;
        close();
        return;
    }
    showPage(Direction::Forward);
}

QString TForm1::restartText() const {
    // Builds up to two sentences: one for this user's own copy, worded by whether worker_
    // restarted it, and one for other users' copies, singular or plural. Example: own copy
    // restarted plus 3 other users gives the restart sentence, a space, then "closed for 3 other
    // users".
    const ClosedCopies& closed = worker_.closedCopies();
    QStringList lines;
    if (closed.own)
        lines << (worker_.restarted() ? QStringLiteral("Strandkeep was closed for the installation and has been "
                                                       "started again in the notification area.")
                                      : QStringLiteral("Strandkeep was closed for the installation. Start it again "
                                                       "to keep your scheduled backups running."));
    if (closed.otherUsers > 0)
        lines << (closed.otherUsers == 1
                      ? QStringLiteral("Strandkeep was closed for 1 other user; it starts again at their next login.")
                      : QStringLiteral("Strandkeep was closed for %1 other users; it starts again at their next "
                                       "login.")
                            .arg(closed.otherUsers));
    // Empty when no copy was closed; runInstallation hides the label then.
    return lines.join(u' ');
}

void TForm1::readOptions() {
    options_.installApplication = cb_InstallApplication->isChecked();
    options_.noShortcuts = cb_NoShortcuts->isChecked();
    options_.advancedManualInstall = cb_AdvancedManualInstall->isChecked();
    options_.installFolder = eb_InstallFolder->text();
}

void TForm1::buildSummary() {
    readOptions();
    mem_Summary->clear();
    mem_Summary->appendPlainText("Destination location:");
    mem_Summary->appendPlainText(summaryIndent_ + eb_InstallFolder->text());
    // appendPlainText starts a new paragraph, so this newline leaves blank lines between the
    // destination and the options.
    mem_Summary->appendPlainText("\n");
    mem_Summary->appendPlainText("Selected options:");
    if (cb_InstallApplication->isChecked()) mem_Summary->appendPlainText(summaryIndent_ + "Strandkeep");
    if (cb_NoShortcuts->isChecked()) mem_Summary->appendPlainText(summaryIndent_ + "Do not create shortcuts");
    if (cb_AdvancedManualInstall->isChecked())
        mem_Summary->appendPlainText(summaryIndent_ + "Advanced Manual Install option selected");
    // The scope note puts Advanced Manual Install first, then whether the installer runs
    // system-wide.
    if (cb_AdvancedManualInstall->isChecked())
        lb_InstallScope->setText("Only the chosen folder is written to: no menu entries, no autostart entry and no "
                                 "uninstall entry.");
    else if (setup_.places.systemWide)
        lb_InstallScope->setText("Strandkeep will be installed for all users of this computer.");
    else
        lb_InstallScope->setText("Strandkeep will be installed for you only (menu entries and uninstall entry in "
                                 "your own folders). Start Setup as root to install it for all users.");
}

void TForm1::b_NextClick() { showPage(Direction::Forward); }

void TForm1::b_BackClick() { showPage(Direction::Back); }

// An information box with Yes and No; any answer but Yes keeps Setup running.
bool TForm1::confirmExit() {
    return ui::showMessage(this, ui::MessageKind::Information, kExitQuestion, QMessageBox::Yes | QMessageBox::No,
                           windowTitle()) == QMessageBox::Yes;
}

void TForm1::b_CancelClick() {
    // On the finish page there is nothing left to abandon, so Finish closes without the question.
    if (currentPage_ >= 5) {
        closingConfirmed_ = true;
        close();
        return;
    }
    if (!confirmExit()) return;
    // The steps cannot be interrupted from here. The exit waits until worker_.install returns, and
    // runInstallation then closes instead of showing page 5.
    if (installing_) {
        exitAfterInstallation_ = true;
        return;
    }
    // Set before close() so that closeEvent accepts the close instead of routing back here.
    closingConfirmed_ = true;
    close();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The title bar's close box is a Cancel.
    if (!closingConfirmed_) {
        // Ignoring keeps the window open. b_CancelClick decides, and if the user confirms it calls
        // close() again with closingConfirmed_ set.
        event->ignore();
        b_CancelClick();
        return;
    }
    QWidget::closeEvent(event);
}

void TForm1::b_BrowseClick() {
    // A typed folder becomes the starting point; an empty box keeps the previous browseFolder_.
    if (!eb_InstallFolder->text().isEmpty()) {
        defaultFolder_ = eb_InstallFolder->text();
        browseFolder_ = defaultFolder_;
    }
    // Example: a typed folder that does not exist yet makes the picker open on the desktop, with a
    // trailing "/".
    if (browseFolder_.isEmpty() || !QFileInfo(browseFolder_).isDir())
        browseFolder_ = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + "/";
    QString chosen = browseFolder_;
    // The box changes only when the picker returns true; cancelling keeps the typed text.
    if (pickers_.browseForInstallFolder(&pickers_.placement, this, chosen, "Browse for folders"))
        eb_InstallFolder->setText(chosen);
}

void TForm1::cb_AdvancedManualInstallClick() {
    // Manual install always installs the application and never makes shortcuts, so both boxes are
    // set to match and locked. Unticking it unlocks them but leaves "no shortcuts" cleared and the
    // application ticked.
    const bool advanced = cb_AdvancedManualInstall->isChecked();
    cb_InstallApplication->setChecked(true);
    cb_InstallApplication->setEnabled(!advanced);
    cb_NoShortcuts->setChecked(advanced);
    cb_NoShortcuts->setEnabled(!advanced);
}

void TForm1::setStatus(const QString& text) { lb_Status->setText(text); }

// Capped at the maximum: with a range of 0 to 100, an eleventh step stays at 100.
void TForm1::step() { pb_Progress->setValue(std::min(pb_Progress->maximum(), pb_Progress->value() + 10)); }

void TForm1::fill() { pb_Progress->setValue(pb_Progress->maximum()); }

// Processes pending events so that repaints and clicks on Cancel happen while the blocking steps
// run.
void TForm1::pump() { QApplication::processEvents(); }

void TForm1::waitSeconds(int seconds) {
    // A waitSeconds given in the setup replaces ui::waitSeconds.
    if (setup_.waitSeconds) setup_.waitSeconds(seconds);
    else ui::waitSeconds(seconds);
}

void TForm1::showError(const QString& text) {
    ui::showMessage(this, ui::MessageKind::Error, text, QMessageBox::Ok, windowTitle());
}

}  // namespace installer
