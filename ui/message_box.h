#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

class QWidget;

namespace ui {

// The kinds of message the programs show; each has its standard icon.
enum class MessageKind { Information, Warning, Error, Confirmation };

// One message as it was asked for, with the answer it got.
struct ShownMessage {
    MessageKind kind;
    QMessageBox::StandardButtons buttons;
    QString text;
    QString title;
    QMessageBox::StandardButton answer;
};

// Shows a modal standard message box and returns the button the user pressed (the escape
// button when the box was closed otherwise). Every message box of the windows goes through
// here, so a test can answer it in advance (MessageBoxSeam).
// buttonTexts gives some of the buttons a caption of their own ("Preview" for Open).
QMessageBox::StandardButton showMessage(QWidget* parent, MessageKind kind, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        const QString& title = QStringLiteral("Strandkeep"),
                                        const QList<QPair<QMessageBox::StandardButton, QString>>& buttonTexts = {});

// The test seam of showMessage. While answering is on, no box is ever shown: each call takes
// the next queued answer, or, when none is queued, the box's cautious answer (No, else Cancel,
// else OK, else its first button), and is recorded with its answer. UI thread only.
class MessageBoxSeam {
public:
    static void setAnswering(bool on);
    static bool answering();
    // Queues an answer and turns answering on.
    static void setNextAnswer(QMessageBox::StandardButton answer);
    static const QList<ShownMessage>& shown();
    // Forgets the recorded messages and any queued answers (answering stays as it is).
    static void clear();
};

}  // namespace ui
