/*
 * Sends every message box through one function that a test seam can answer in place of the user. A
 * function-local static holds the shared state: the answering switch, the queue of answers and the
 * record of answered calls. showMessage reads that state on each call, and the seam's static
 * methods change it. The real box and the seam fall back to the same cautious answer, so a test
 * with no queued answers gets the button a user pressing Enter would.
 */
#include "ui/message_box.h"

#include <QAbstractButton>
#include <QWidget>

namespace ui {

namespace {

struct SeamState {
    bool answering = false;
    QList<QMessageBox::StandardButton> answers;
    QList<ShownMessage> shown;
};

SeamState& seam() {
    static SeamState state;
    return state;
}

QMessageBox::StandardButton cautiousAnswer(QMessageBox::StandardButtons buttons) {
    // Prefers the least drastic button present: Yes|No gives No, and Ok|Cancel gives Cancel.
    for (QMessageBox::StandardButton b : {QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok})
        if (buttons.testFlag(b)) return b;
    // Otherwise returns the lowest standard button flag set, scanning bit by bit from FirstButton
    // to LastButton, or NoButton when none is set.
    for (unsigned bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1)
        if (buttons.testFlag(static_cast<QMessageBox::StandardButton>(bit))) return static_cast<QMessageBox::StandardButton>(bit);
    return QMessageBox::NoButton;
}

QMessageBox::Icon iconOf(MessageKind kind) {
    switch (kind) {
        case MessageKind::Information: return QMessageBox::Information;
        case MessageKind::Warning: return QMessageBox::Warning;
        case MessageKind::Error: return QMessageBox::Critical;
        case MessageKind::Confirmation: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

QMessageBox::StandardButton showMessage(QWidget* parent, MessageKind kind, const QString& text,
                                        QMessageBox::StandardButtons buttons, const QString& title,
                                        const QList<QPair<QMessageBox::StandardButton, QString>>& buttonTexts) {
    SeamState& state = seam();
    QMessageBox::StandardButton answer;
    if (state.answering) {
        answer = state.answers.isEmpty() ? cautiousAnswer(buttons) : state.answers.takeFirst();
    } else {
        QMessageBox box(iconOf(kind), title, text, buttons, parent);
        for (const auto& [button, caption] : buttonTexts)
            if (QAbstractButton* shown = box.button(button)) shown->setText(caption);
        // The cautious button is the default, so a stray Enter never deletes anything.
        box.setDefaultButton(cautiousAnswer(buttons));
        const int pressed = box.exec();
        answer = static_cast<QMessageBox::StandardButton>(pressed);
        // A box closed without any button being clicked, or an exec result that is no button,
        // gives the cautious answer instead.
        if (box.clickedButton() == nullptr || answer == QMessageBox::NoButton) answer = cautiousAnswer(buttons);
    }
    // Recorded for tests only: a program that runs for months keeps no list of its messages.
    if (state.answering) state.shown.append(ShownMessage{kind, buttons, text, title, answer});
    return answer;
}

void MessageBoxSeam::setAnswering(bool on) { seam().answering = on; }
bool MessageBoxSeam::answering() { return seam().answering; }

void MessageBoxSeam::setNextAnswer(QMessageBox::StandardButton answer) {
    seam().answering = true;
    seam().answers.append(answer);
}

const QList<ShownMessage>& MessageBoxSeam::shown() { return seam().shown; }

void MessageBoxSeam::clear() {
    seam().answers.clear();
    seam().shown.clear();
}

}  // namespace ui
