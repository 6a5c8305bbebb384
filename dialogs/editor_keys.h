#pragma once

#include <QObject>

#include <functional>

class QAbstractItemView;
class QDialog;

namespace dialogs {

// The keys an editor sees before its controls: Enter edits the focused list's row or presses
// "Ok", Esc presses "Cancel", Delete (list focused) and Ctrl+D delete the selected rows,
// Ctrl+A selects every row of the focused list, F2 edits. A handled key is consumed, so its
// character never reaches the control that had the focus. Keys of other windows (an editor
// opened on top, a list's pop-up) are left alone.
struct EditorKeyActions {
    QAbstractItemView* list = nullptr;
    std::function<void()> ok;
    std::function<void()> cancel;
    std::function<void()> editRow;
    std::function<void()> deleteRows;
    std::function<void()> rowsSelected;  // after Ctrl+A
};

class EditorKeyFilter : public QObject {
public:
    EditorKeyFilter(QDialog& dialog, EditorKeyActions actions);
    ~EditorKeyFilter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QDialog& dialog_;
    EditorKeyActions actions_;
};

}  // namespace dialogs
