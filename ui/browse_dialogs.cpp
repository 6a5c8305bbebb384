/*
 * Shows the folder and file pickers of the window programs through one QFileDialog subclass. While
 * the test seam answers, it instead records each request and hands back queued answers without
 * showing anything. Each BrowseDialogs method passes its kind, start, filters and output string to
 * runPicker, which either asks the seam or builds a PickerDialog, prepares it and runs it modally.
 * PickerDialog replaces QFileDialog's accept rules: a folder or file is chosen by selection or by
 * typed name, and typing clears any selection. The caller's PickerPlacement is read when the
 * picker is first shown and written back when it closes.
 */
#include "ui/browse_dialogs.h"

#include "ui/message_box.h"

#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

namespace ui {

namespace {

// One queued seam answer: accepted with a path, or a cancel with an empty path.
struct Answer {
    bool accepted;
    QString path;
};

// Queued answers are taken from the front, and every picker call made while answering appends one
// request.
struct SeamState {
    int answering = -1;  // -1: follow the message-box seam; 0 off; 1 on
    QList<Answer> answers;
    QList<PickerRequest> requests;
};

// A function-local static, so every caller shares one seam state that exists from its first use.
SeamState& seam() {
    static SeamState state;
    return state;
}

const QString kAllFilesFilter = QStringLiteral("All Files (*.*)");
// A pattern no ordinary file name matches, so the installer's picker lists folders only.
const QString kFoldersOnlyFilter = QStringLiteral("Folders (qqqqqqqqqqqqqqq.qqqqqqqqq)");

// The loop keeps at least one character, so "/" is returned as it is, and "/a//" comes back as
// "/a".
QString withoutTrailingSeparator(const QString& path) {
    QString out = QDir::cleanPath(path);
    while (out.size() > 1 && out.endsWith(QLatin1Char('/'))) out.chop(1);
    return out;
}

// A typed name: "~" and "~/..." are the home folder; anything not absolute lies in the folder shown.
QString resolveTyped(const QString& typed, const QString& shownFolder) {
    if (typed == QLatin1String("~")) return QDir::homePath();
    // "~/x" becomes the home path followed by "/x", since mid(1) keeps the slash.
    if (typed.startsWith(QLatin1String("~/"))) return QDir::homePath() + typed.mid(1);
    if (QDir::isAbsolutePath(typed)) return QDir::cleanPath(typed);
    // A relative name such as "sub/../x", typed while /data is shown, becomes /data/x.
    return QDir::cleanPath(QDir(shownFolder).absoluteFilePath(typed));
}

// The folder a picker opens in: the caller's folder, the folder of a file the caller named,
// else the Desktop (the picker never opens in whatever folder the program was started from).
QString openingFolder(const QString& start) {
    // The start is resolved against the home folder, so a relative start names a place under home.
    // An existing file gives its folder, and a path that does not exist falls through to
    // desktopFolder.
    if (!start.isEmpty()) {
        const QString path = resolveTyped(start, QDir::homePath());
        const QFileInfo info(path);
        if (info.isDir()) return withoutTrailingSeparator(path);
        if (info.exists() && info.dir().exists()) return withoutTrailingSeparator(info.absolutePath());
    }
    return desktopFolder();
}

bool runPicker(PickerKind kind, PickerPlacement* placement, QWidget* owner, const QString& start,
               const QString& initialName, const QString& title, const QStringList& filters,
               const QString& defaultSuffix, QString& out) {
    if (BrowseDialogsSeam::answering()) {
        SeamState& state = seam();
        // With nothing queued the call cancels. The request records the start as passed, before
        // the fallback a shown picker would use. out is written only on acceptance, so a cancel
        // leaves the caller's string as it was.
        const Answer answer = state.answers.isEmpty() ? Answer{false, QString()} : state.answers.takeFirst();
        state.requests.append(PickerRequest{kind, title, start, initialName, filters, answer.accepted,
                                            answer.accepted ? answer.path : QString()});
        if (answer.accepted) out = answer.path;
        return answer.accepted;
    }
    PickerDialog dialog(owner, kind, title);
    // Filters and the default suffix are applied only to save pickers; the other kinds set their
    // fixed filters in the constructor.
    if (kind == PickerKind::SaveFile) {
        dialog.setNameFilters(filters);
        dialog.setDefaultSuffix(defaultSuffix);
    }
    dialog.prepare(openingFolder(start), initialName, placement);
    // On Cancel, Esc or the close box, out stays unchanged.
    if (dialog.exec() != QDialog::Accepted) return false;
    out = dialog.chosenPath();
    return true;
}

}  // namespace

// Example: reference 100,100 sized 800x600 and picker 400x300 give left 300, top 250. A picker
// wider than the reference would start left of it and is moved to its left edge. With
// desktopBottom 768 and top 600, the bottom edge at 900 lies below the desktop, so top becomes 768
// - 300 - 100 = 368.
QRect firstPickerPlacement(const QRect& reference, const QSize& picker, int desktopBottom) {
    int left = reference.left() + (reference.width() - picker.width()) / 2;
    int top = reference.top() + (reference.height() - picker.height()) / 2;
    if (left < reference.left()) left = reference.left();
    if (top < reference.top()) top = reference.top();
    if (top + picker.height() > desktopBottom) top = desktopBottom - picker.height() - 100;
    return QRect(left, top, picker.width(), picker.height());
}

QString desktopFolder() {
    const QString desktop = QDir::homePath() + QStringLiteral("/Desktop");
    return QFileInfo(desktop).isDir() ? desktop : QDir::homePath();
}

// --- BrowseDialogs ----------------------------------------------------------------------------

bool BrowseDialogs::browseForFolder(PickerPlacement* where, QWidget* owner, QString& path, const QString& title) {
    // The same string is both the start and the result, so path changes only when a folder is
    // chosen.
    return runPicker(PickerKind::Folder, where, owner, path, QString(), title, {}, QString(), path);
}

bool BrowseDialogs::browseForFile(PickerPlacement* where, QWidget* owner, QString& folder, const QString& initialName,
                                  const QString& title) {
    // folder both starts the picker and receives the chosen file's full path.
    return runPicker(PickerKind::File, where, owner, folder, initialName, title, {kAllFilesFilter}, QString(), folder);
}

bool BrowseDialogs::browseForSaveFile(PickerPlacement* where, QWidget* owner, QString& path, const QString& folder,
                                      const QString& initialName, const QString& title, const QStringList& filters,
                                      const QString& defaultSuffix) {
    return runPicker(PickerKind::SaveFile, where, owner, folder, initialName, title, filters, defaultSuffix, path);
}

bool BrowseDialogs::browseForInstallFolder(PickerPlacement* where, QWidget* owner, QString& path,
                                           const QString& title) {
    return runPicker(PickerKind::InstallFolder, where, owner, path, QString(), title, {kFoldersOnlyFilter},
                     QString(), path);
}

// --- BrowseDialogsSeam ------------------------------------------------------------------------

void BrowseDialogsSeam::setAnswering(bool on) { seam().answering = on ? 1 : 0; }

bool BrowseDialogsSeam::answering() {
    const int answering = seam().answering;
    // -1 defers to MessageBoxSeam, so programs that turn that seam on also get answered pickers
    // without setting this one.
    return answering < 0 ? MessageBoxSeam::answering() : answering == 1;
}

// Both queue the same accepted answer; the kind of picker that asks is not checked.
void BrowseDialogsSeam::setNextFolder(const QString& path) { seam().answers.append(Answer{true, path}); }
void BrowseDialogsSeam::setNextFileName(const QString& path) { seam().answers.append(Answer{true, path}); }
void BrowseDialogsSeam::setNextCancel() { seam().answers.append(Answer{false, QString()}); }
const QList<PickerRequest>& BrowseDialogsSeam::requests() { return seam().requests; }

void BrowseDialogsSeam::clear() {
    seam().answers.clear();
    seam().requests.clear();
}

// --- PickerDialog -----------------------------------------------------------------------------

PickerDialog::PickerDialog(QWidget* owner, PickerKind kind, const QString& title)
    : QFileDialog(owner, title), kind_(kind) {
    // Qt's own dialog: its captions can be set and it asks nothing on its own (no overwrite
    // question: the callers decide what happens to an existing file).
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::DontConfirmOverwrite, true);
    // AnyFile with AcceptOpen lets any name reach accept(), where the overrides below decide what
    // is chosen.
    setFileMode(QFileDialog::AnyFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setWindowModality(Qt::ApplicationModal);

    const bool folders = kind_ == PickerKind::Folder || kind_ == PickerKind::InstallFolder;
    // Every non-folder kind, the plain file picker included, gets the "Save" caption.
    setLabelText(QFileDialog::Accept, folders ? QStringLiteral("Select") : QStringLiteral("Save"));
    setLabelText(QFileDialog::FileName, folders ? QStringLiteral("Folder Name:") : QStringLiteral("File Name:"));
    if (kind_ == PickerKind::File) setNameFilter(kAllFilesFilter);
    if (kind_ == PickerKind::InstallFolder) setNameFilter(kFoldersOnlyFilter);

    if (kind_ != PickerKind::SaveFile) {
        // These object names are those of Qt's own dialog widgets; when one is not found, that
        // step is skipped.
        if (auto* label = findChild<QLabel*>(QStringLiteral("fileTypeLabel"))) label->hide();
        if (auto* list = findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) list->hide();
    }
    if (kind_ == PickerKind::File) {
        // "*.*" lists every file on the system the captions come from; here a name needs no
        // dot (scripts rarely have one), so the list is not filtered at all.
        if (auto* model = findChild<QFileSystemModel*>()) model->setNameFilters({});
    }

    if (QLineEdit* name = nameField()) {
        // Qt's dialog selects the item matching a typed name on textChanged, which follows
        // textEdited; the deselection has to come after it.
        connect(name, &QLineEdit::textEdited, this, [this] { userTyped_ = true; });
        // textEdited comes only from the user's typing, so the flag tells it apart from setText
        // calls made by code such as selectionChanged, which must not clear the selection.
        connect(name, &QLineEdit::textChanged, this, [this] {
            if (!userTyped_) return;
            userTyped_ = false;
            nameEditedByUser();
        });
    }
    if (QListView* list = itemList(); list && list->selectionModel()) {
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &PickerDialog::selectionChanged);
    }
    // Entering another folder clears the name, so a name typed in the last folder is not taken in
    // the new one.
    connect(this, &QFileDialog::directoryEntered, this, [this] {
        if (QLineEdit* name = nameField()) name->clear();
    });
    // The accept button stays usable with an empty name: "Select" then takes the folder shown.
    if (QAbstractButton* button = acceptButton()) {
        // eventFilter turns the button back on whenever it gets disabled.
        button->installEventFilter(this);
        button->setEnabled(true);
    }
}

void PickerDialog::prepare(const QString& startFolder, const QString& initialName, PickerPlacement* placement) {
    placement_ = placement;
    setDirectory(startFolder);
    if (kind_ == PickerKind::File || kind_ == PickerKind::SaveFile) {
        // selectFile runs before the name text is set, so the field ends up showing initialName
        // for file kinds, while folder kinds start with an empty name.
        if (!initialName.isEmpty()) selectFile(initialName);
    }
    if (QLineEdit* name = nameField()) name->setText(kind_ == PickerKind::Folder || kind_ == PickerKind::InstallFolder
                                                         ? QString()
                                                         : initialName);
    // Enabled once more after the name change above.
    if (QAbstractButton* button = acceptButton()) button->setEnabled(true);
}

QListView* PickerDialog::itemList() const { return findChild<QListView*>(QStringLiteral("listView")); }
QLineEdit* PickerDialog::nameField() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

// Finds the button with the accept role in Qt's button box; returns null when the box or such a
// button is missing.
QAbstractButton* PickerDialog::acceptButton() const {
    auto* box = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!box) return nullptr;
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) return button;
    return nullptr;
}

QString PickerDialog::shownFolder() const { return withoutTrailingSeparator(directory().absolutePath()); }

QString PickerDialog::selectedItemPath() const {
    QListView* list = itemList();
    if (!list || !list->selectionModel()) return QString();
    // Qt's dialog may select the folder shown itself (as it does for an empty name); only the
    // items listed in it count as a selection.
    QModelIndexList rows;
    // Keeps only the rows directly under the list's root index.
    for (const QModelIndex& index : list->selectionModel()->selectedRows())
        if (index.parent() == list->rootIndex()) rows.append(index);
    if (rows.isEmpty()) return QString();
    // With several items selected, the one with the lowest row number is used.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QModelIndex index = rows.first();
    // When the list shows a proxy, mapping back to the file system model gives the full path; any
    // other model falls back to the shown text joined to the shown folder.
    if (auto* proxy = qobject_cast<const QAbstractProxyModel*>(index.model())) index = proxy->mapToSource(index);
    if (auto* files = qobject_cast<const QFileSystemModel*>(index.model())) return files->filePath(index);
    return QDir(shownFolder()).absoluteFilePath(rows.first().data().toString());
}

void PickerDialog::accept() {
    if (kind_ == PickerKind::Folder || kind_ == PickerKind::InstallFolder)
        acceptFolder();
    else
        acceptFile();
}

void PickerDialog::acceptFolder() {
    QLineEdit* name = nameField();
    if (!itemList()) {
        // Without an item list only the folder shown can be chosen.
        if (QFileInfo(shownFolder()).isDir()) {
            chosen_ = shownFolder();
            QDialog::accept();
        }
        return;
    }
    const QString selected = selectedItemPath();
    // A selected folder is chosen. A selected item that no longer exists clears the name. A
    // selected existing file does nothing.
    if (!selected.isEmpty()) {
        const QFileInfo info(selected);
        if (info.isDir()) {
            chosen_ = withoutTrailingSeparator(selected);
            QDialog::accept();
        } else if (!info.exists() && name) {
            name->clear();
        }
        return;  // a selected file leaves the picker open
    }
    const QString typed = name ? name->text().trimmed() : QString();
    // A typed target that is not a folder is still cleared from the name, and nothing is chosen.
    if (!typed.isEmpty()) {
        // A typed folder is navigated to, not chosen: the user sees where it leads first.
        const QString target = resolveTyped(typed, shownFolder());
        if (QFileInfo(target).isDir()) setDirectory(target);
        name->clear();
        return;
    }
    // With an empty name and no selection, the folder shown is chosen.
    if (QFileInfo(shownFolder()).isDir()) {
        chosen_ = shownFolder();
        QDialog::accept();
    }
}

void PickerDialog::acceptFile() {
    QLineEdit* name = nameField();
    const QString typed = name ? name->text().trimmed() : QString();
    QString target;
    const QString selected = selectedItemPath();
    // The selection wins only when the name is empty or equals the selected file's name; a
    // different typed name replaces it.
    if (!selected.isEmpty() && (typed.isEmpty() || QFileInfo(selected).fileName() == typed)) {
        target = selected;
    } else if (!typed.isEmpty()) {
        target = resolveTyped(typed, shownFolder());
    } else {
        // With nothing selected and nothing typed, the dialog stays open.
        return;
    }
    const QFileInfo info(target);
    // A folder target is opened, not chosen, for both file kinds.
    if (info.isDir()) {
        setDirectory(target);
        if (name) name->clear();
        return;
    }
    // Example: with default suffix log, a typed report gives report.log; a name that already
    // exists or already has a suffix is kept as typed.
    if (!info.exists() && info.suffix().isEmpty() && !defaultSuffix().isEmpty())
        target += QLatin1Char('.') + defaultSuffix();
    chosen_ = target;
    QDialog::accept();
}

void PickerDialog::nameEditedByUser() {
    // What the user types is what counts: a selection left in the list would otherwise win.
    if (QListView* list = itemList(); list && list->selectionModel()) {
        // Signals are blocked while clearing, so listeners of the selection model are not told of
        // it; the viewport update repaints the list without the highlight.
        const QSignalBlocker block(list->selectionModel());
        list->selectionModel()->clearSelection();
        list->viewport()->update();
    }
}

void PickerDialog::selectionChanged() {
    QLineEdit* name = nameField();
    if (!name) return;
    const QString selected = selectedItemPath();
    if (selected.isEmpty()) return;
    // Folders too show their name, so the user sees what "Select" will take.
    const QFileInfo info(selected);
    // An item whose file name is empty, as for the root, shows its full path; an item that no
    // longer exists empties the field.
    name->setText(info.exists() ? (info.fileName().isEmpty() ? selected : info.fileName()) : QString());
}

void PickerDialog::showEvent(QShowEvent* event) {
    QFileDialog::showEvent(event);
    // Placement happens on the first show only, and not at all without a PickerPlacement.
    if (placed_ || !placement_) return;
    placed_ = true;
    if (placement_->isEmpty()) {
        QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
        QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
        // Without a screen, a 1024x768 desktop is assumed; without an owner, the picker centres on
        // the desktop itself.
        const QRect desktop = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        const QRect reference = owner ? QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size()) : desktop;
        placement_->setRect(firstPickerPlacement(reference, size(), desktop.top() + desktop.height()));
    }
    setGeometry(placement_->rect());
}

void PickerDialog::done(int result) {
    // Written back on any result, cancel included, so the caller's next picker opens where this
    // one closed.
    if (placement_) placement_->setRect(geometry());
    QFileDialog::done(result);
}

bool PickerDialog::eventFilter(QObject* watched, QEvent* event) {
    // Any change of the accept button to disabled is undone at once, keeping it usable with an
    // empty name.
    if (event->type() == QEvent::EnabledChange && watched == acceptButton()) {
        auto* button = static_cast<QAbstractButton*>(watched);
        if (!button->isEnabled()) button->setEnabled(true);
    }
    return QFileDialog::eventFilter(watched, event);
}

}  // namespace ui
