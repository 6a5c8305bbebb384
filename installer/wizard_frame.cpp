/*
 * Builds the window the installer and the uninstaller share. buildWizardFrame fixes its size, lays
 * out a white heading band, two sunken rules, a stacked area for the pages and a row of buttons,
 * and returns pointers to the parts the pages change. Every coordinate is in design units passed
 * through place, so designedSize scales the whole layout alike. Each widget is a child of the
 * window, which owns it; the returned struct only points at them.
 */
#include "installer/wizard_frame.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QWidget>

#include "ui/icons.h"

namespace installer {

using ui::designedSize;

WizardFrame buildWizardFrame(QWidget& window, const QString& caption, std::initializer_list<QWidget*> pages) {
    window.setObjectName("Form1");
    window.setWindowTitle(caption);
    window.setWindowIcon(ui::applicationIcon());
    // No maximize button is requested, which fits the fixed size set next.
    window.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint);
    window.setFixedSize(designedSize(679), designedSize(509));

    WizardFrame frame;
    frame.band = place(new QWidget(&window), 0, 0, 679, 80);
    frame.band->setAutoFillBackground(true);
    QPalette bandPalette = frame.band->palette();
    bandPalette.setColor(QPalette::Window, Qt::white);
    bandPalette.setColor(QPalette::WindowText, Qt::black);
    frame.band->setPalette(bandPalette);
    frame.heading = place(new QLabel(frame.band), 8, 16, 650, 20);
    frame.heading->setObjectName("lb_Heading");
    QFont bold = frame.heading->font();
    bold.setBold(true);
    frame.heading->setFont(bold);
    frame.message = place(new QLabel(frame.band), 24, 40, 640, 36);
    frame.message->setObjectName("lb_Message");
    frame.message->setWordWrap(true);
    frame.message->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The band covers 0 to 80, the pages 82 to 437 and the buttons 439 to 509. The rules, each 2
    // high, fill the gaps so no areas overlap.
    for (int y : {80, 437}) {
        auto* line = place(new QFrame(&window), 0, y, 679, 2);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
    }

    frame.pages = place(new QStackedWidget(&window), 0, 82, 679, 355);
    // The pages take indexes 0, 1, … in the order given, and the first one added is shown first.
    for (QWidget* page : pages) frame.pages->addWidget(page);

    auto* buttons = place(new QWidget(&window), 0, 439, 679, 70);
    frame.back = place(new QPushButton("Back", buttons), 376, 24, 92, 29);
    frame.back->setObjectName("b_Back");
    frame.next = place(new QPushButton("Next", buttons), 474, 24, 92, 29);
    frame.next->setObjectName("b_Next");
    // As the default button, Next is pressed by Enter.
    frame.next->setDefault(true);
    frame.cancel = place(new QPushButton("Cancel", buttons), 572, 24, 92, 29);
    frame.cancel->setObjectName("b_Cancel");
    return frame;
}

QLabel* sidePicture(QWidget* page, const QString& resource) {
    auto* side = place(new QLabel(page), 0, 0, 216, 355);
    // The pixmap is asked for at the scaled size, and setScaledContents stretches it to fill the
    // label in any case.
    side->setPixmap(QIcon(resource).pixmap(designedSize(216), designedSize(355)));
    side->setScaledContents(true);
    return side;
}

void setButtonFace(QPlainTextEdit* box) {
    QPalette palette = box->palette();
    // Base is the background of a text entry; giving it the Button colour makes the box look like
    // the window around it.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    box->setPalette(palette);
}

}  // namespace installer
