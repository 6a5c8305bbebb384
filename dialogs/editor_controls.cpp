/*
 * Builds the widgets the record editors share: list toolbar buttons, a whole-row tree view, its
 * Edit/Delete menu and a red message label, and enables Edit and Delete from the selection. Each
 * widget gets its object name here. The button goes into its toolbar and the menu belongs to its
 * owner, while the list and label stay without a parent until the caller places them.
 */
#include "dialogs/editor_controls.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include "ui/icons.h"

namespace dialogs {

QToolButton* listToolButton(QToolBar* bar, const char* name, const QString& text, int image) {
    auto* button = new QToolButton;
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setIcon(ui::roleIcon(image));
    // An empty text gives an icon-only button with no blank label beside the icon.
    button->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    bar->addWidget(button);
    return button;
}

QTreeView* recordListView(const char* name) {
    auto* list = new QTreeView;
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    return list;
}

QMenu* recordListMenu(QWidget* owner, const char* name, QAction*& edit, QAction*& remove) {
    auto* menu = new QMenu(owner);
    menu->setObjectName(QString::fromLatin1(name));
    edit = menu->addAction(QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("pop_Edit"));
    remove = menu->addAction(QStringLiteral("Delete"));
    remove->setObjectName(QStringLiteral("pop_Delete"));
    return menu;
}

void enableRowActions(const QAbstractItemView& list, QAction* edit, QAction* remove) {
    // A view without a selection model counts as having nothing selected, so both actions are
    // disabled.
    const bool any = list.selectionModel() && list.selectionModel()->hasSelection();
    edit->setEnabled(any);
    remove->setEnabled(any);
}

QLabel* messageLabel() {
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("lb_Messages"));
    QPalette red = label->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(red);
    return label;
}

}  // namespace dialogs
