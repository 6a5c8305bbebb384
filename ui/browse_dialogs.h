#pragma once

#include <QFileDialog>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QLineEdit;
class QListView;

namespace ui {

// Where a picker was last placed, kept by the calling dialog between uses (screen
// coordinates of the picker's client area). A rectangle whose top is not above its bottom, as
// the zero rectangle a dialog starts with, means "not placed yet".
struct PickerPlacement {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool isEmpty() const { return top >= bottom; }
    QRect rect() const { return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)); }
    void setRect(const QRect& r) {
        left = r.left();
        top = r.top();
        right = r.left() + r.width();
        bottom = r.top() + r.height();
    }
};

// The first placement of a picker of the given size: centred over the reference area (the
// owner's client area, or the desktop), not left of or above it, and pulled up so that its
// bottom edge stays 100 pixels above the desktop's bottom when it would reach below it.
QRect firstPickerPlacement(const QRect& reference, const QSize& picker, int desktopBottom);

// The folder callers start from when they have none: ~/Desktop, or the home folder when there
// is no Desktop folder.
QString desktopFolder();

enum class PickerKind { Folder, File, SaveFile, InstallFolder };

// The pickers of every window program, built on Qt's own file dialog (not the platform's, so
// captions and accept rules are ours and it shows no message boxes of its own). Each picker is
// modal on the user-interface thread. `placement` may be null; when given it is used and
// written back as the picker closes. A caller without a rectangle of its own can use the
// object's `placement` member through the overloads without one.
//
// While BrowseDialogsSeam answers, no dialog is shown: see there.
class BrowseDialogs {
public:
    // The folder picker: "Select" and "Folder Name:", every item listed. `path` holds the
    // starting folder and receives the chosen folder's full path (no trailing "/" except for
    // "/" itself). Returns false on Cancel, Esc or the close box; `path` is then unchanged.
    bool browseForFolder(PickerPlacement* placement, QWidget* owner, QString& path, const QString& title);
    bool browseForFolder(QWidget* owner, QString& path, const QString& title) {
        return browseForFolder(&placement, owner, path, title);
    }

    // The file picker: "Save" and "File Name:", the filter "All Files (*.*)". `folder` holds the
    // starting folder and receives the chosen file's full path. A selected or typed folder is
    // opened; a selected or typed file name (existing or not) is chosen. False on cancel.
    bool browseForFile(PickerPlacement* placement, QWidget* owner, QString& folder, const QString& initialName,
                       const QString& title);
    bool browseForFile(QWidget* owner, QString& folder, const QString& initialName, const QString& title) {
        return browseForFile(&placement, owner, folder, initialName, title);
    }

    // A save-file picker proposing `initialName` in `folder`, with the caller's filters (Qt
    // form: "Log files (*.log)") and default suffix (appended to a typed name that has none
    // while a filter other than "*" is chosen). Same rules as browseForFile; it never asks
    // whether to replace an existing file (the caller decides). `path` receives the full path
    // of the chosen file. False on cancel; `path` is then unchanged.
    bool browseForSaveFile(PickerPlacement* placement, QWidget* owner, QString& path, const QString& folder,
                           const QString& initialName, const QString& title, const QStringList& filters,
                           const QString& defaultSuffix);

    // The installer's folder picker: as browseForFolder, but only folders are listed (the
    // filter "Folders" matches no ordinary file), and an empty `path` starts at the Desktop.
    bool browseForInstallFolder(PickerPlacement* placement, QWidget* owner, QString& path, const QString& title);

    PickerPlacement placement;
};

// One picker as it was asked for while the seam answered, with its answer.
struct PickerRequest {
    PickerKind kind;
    QString title;
    QString startFolder;   // as the caller passed it (before any fallback to the Desktop)
    QString initialName;
    QStringList filters;
    bool accepted;
    QString answer;        // the path handed back; empty when cancelled
};

// The test seam of BrowseDialogs. While it answers, no picker is shown: each call takes the
// next queued answer (a folder or file path, or a cancel) or, when none is queued, cancels,
// and is recorded. It answers when turned on here, or, unless turned off here, whenever the
// message-box seam answers (the window test programs turn that on). UI thread only.
class BrowseDialogsSeam {
public:
    static void setAnswering(bool on);
    static bool answering();
    // Queue the next picker's answer: it returns true with this path.
    static void setNextFolder(const QString& path);
    static void setNextFileName(const QString& path);
    // Queue a cancel.
    static void setNextCancel();
    static const QList<PickerRequest>& requests();
    // Forgets recorded requests and queued answers; whether it answers stays as it is.
    static void clear();
};

// The dialog behind the pickers, public so tests can drive a real one (open() it, select
// items, press the accept button). Call prepare() before showing it.
class PickerDialog : public QFileDialog {
    Q_OBJECT
public:
    PickerDialog(QWidget* owner, PickerKind kind, const QString& title);

    // Starting folder, proposed name and placement; must be called once before it is shown.
    void prepare(const QString& startFolder, const QString& initialName, PickerPlacement* placement);

    // The chosen folder or file after it closed with Accepted.
    QString chosenPath() const { return chosen_; }

    QListView* itemList() const;
    QLineEdit* nameField() const;
    QAbstractButton* acceptButton() const;
    // The folder shown, as a full path.
    QString shownFolder() const;

public slots:
    void accept() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString selectedItemPath() const;
    void acceptFolder();
    void acceptFile();
    void nameEditedByUser();
    void selectionChanged();

    PickerKind kind_;
    PickerPlacement* placement_ = nullptr;
    QString chosen_;
    bool placed_ = false;
    bool userTyped_ = false;
};

}  // namespace ui
