/*
 * Turns key presses in one dialog's window into that editor's actions before its controls see
 * them, through an event filter on the whole application. The filter is a child of the dialog, so
 * it is deleted with it, and its destructor takes it off the application. eventFilter checks the
 * window, visibility and list focus, then picks the action by key and modifiers.
 */
#include "dialogs/editor_keys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>

namespace dialogs {

EditorKeyFilter::EditorKeyFilter(QDialog& dialog, EditorKeyActions actions)
    : QObject(&dialog), dialog_(dialog), actions_(std::move(actions)) {
    qApp->installEventFilter(this);
}

EditorKeyFilter::~EditorKeyFilter() { qApp->removeEventFilter(this); }

bool EditorKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != &dialog_ || !dialog_.isVisible()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is dropped, so keypad Enter counts as Enter with no modifiers.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    QAbstractItemView* list = actions_.list;
    const bool listFocused = list && (widget == list || list->isAncestorOf(widget));
    // A handled key is consumed even when its action is empty.
    const auto run = [](const std::function<void()>& action) {
        if (action) action();
        return true;
    };
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (mods != Qt::NoModifier) return false;
            return run(listFocused ? actions_.editRow : actions_.ok);
        case Qt::Key_Escape:
            return run(actions_.cancel);
        case Qt::Key_Delete:
            if (!listFocused || mods != Qt::NoModifier) return false;
            return run(actions_.deleteRows);
        case Qt::Key_D:
            if (mods != Qt::ControlModifier) return false;
            return run(actions_.deleteRows);
        case Qt::Key_A:
            if (mods != Qt::ControlModifier || !listFocused) return false;
            // An empty list selects nothing and skips rowsSelected, but Ctrl+A is still consumed.
            if (list->model() && list->model()->rowCount(list->rootIndex()) > 0) {
                list->selectAll();
                if (actions_.rowsSelected) actions_.rowsSelected();
            }
            return true;
        case Qt::Key_F2:
            if (!listFocused) return false;
            return run(actions_.editRow);
        default:
            return false;
    }
}

}  // namespace dialogs
