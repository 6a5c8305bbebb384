#pragma once

#include <QString>
#include <initializer_list>

#include "ui/window_helpers.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace installer {

// Places a child where the window was designed to have it (sizes given at 120 pixels per inch).
// Without a width and height the child takes its own size.
template <typename W>
W* place(W* widget, int x, int y, int width = -1, int height = -1) {
    using ui::designedSize;
    if (width < 0 || height < 0) {
        widget->adjustSize();
        widget->move(designedSize(x), designedSize(y));
    } else {
        widget->setGeometry(designedSize(x), designedSize(y), designedSize(width), designedSize(height));
    }
    return widget;
}

// The parts of a setup wizard's window that its pages change.
struct WizardFrame {
    QWidget* band = nullptr;
    QLabel* heading = nullptr;
    QLabel* message = nullptr;
    QStackedWidget* pages = nullptr;
    QPushButton* back = nullptr;
    QPushButton* next = nullptr;
    QPushButton* cancel = nullptr;
};

// Makes `window` a fixed-size setup wizard titled `caption`, as the installer and the
// uninstaller share it: a white band with a bold heading and a message, the pages stacked in
// the given order below it, and Back, Next (the default) and Cancel at the bottom.
WizardFrame buildWizardFrame(QWidget& window, const QString& caption, std::initializer_list<QWidget*> pages);

// The picture down the left side of a welcome or finish page.
QLabel* sidePicture(QWidget* page, const QString& resource);

// Gives a read-only text box the colour of a button, so it reads as information, not input.
void setButtonFace(QPlainTextEdit* box);

}  // namespace installer
