#pragma once

#include <QString>

class QAbstractItemView;
class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class QTreeView;
class QWidget;

namespace dialogs {

// A button of an editor's list toolbar: the role icon `image` with `text` beside it, or the
// icon alone when there is no text. It is added to `bar`.
QToolButton* listToolButton(QToolBar* bar, const char* name, const QString& text, int image);

// A list of records in an editor: whole rows, several at once, nothing edited in place, and a
// context menu the editor opens itself.
QTreeView* recordListView(const char* name);

// The context menu of such a list, owned by `owner`, with its Edit and Delete actions.
QMenu* recordListMenu(QWidget* owner, const char* name, QAction*& edit, QAction*& remove);

// Edit and Delete act on the selected rows, so they are offered only while a row is selected.
void enableRowActions(const QAbstractItemView& list, QAction* edit, QAction* remove);

// The red line at the foot of an editor where what is wrong with the input is shown.
QLabel* messageLabel();

}  // namespace dialogs
