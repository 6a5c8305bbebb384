/*
 * Checks ui::PickerDialog and ui::BrowseDialogs. A dialog is built for a kind (folder, file or
 * save file), given a start folder, a proposed name and an optional placement through prepare, and
 * opened without blocking. It is then driven through its list, name field and accept button, after
 * which chosenPath and shownFolder report the result. firstPickerPlacement is checked as a pure
 * function, and PickerPlacement as the memory of a moved dialog. BrowseDialogsSeam lets
 * BrowseDialogs answer from queued answers and record each request instead of showing a picker,
 * and init clears it so no queued answer reaches another test.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>

#include "tests/common/test_support.h"
#include "tests/window_common/window_test.h"
#include "ui/browse_dialogs.h"
#include "ui/message_box.h"

namespace {

// alpha/ and beta/ folders, a file with a dot and a script without one.
QString makeTree() {
    const std::string root = testing_support::freshFolder("picker");
    QDir().mkpath(QString::fromStdString(root + "/alpha/inner"));
    QDir().mkpath(QString::fromStdString(root + "/beta"));
    testing_support::writeFile(root + "/notes.txt", "x");
    testing_support::writeFile(root + "/backup-script", "#!/bin/sh\n");
    return QString::fromStdString(root);
}

// The list's row of the named item once the folder has been read.
QModelIndex itemRow(ui::PickerDialog& dialog, const QString& name) {
    QListView* list = dialog.itemList();
    // Polls up to 200 times at 20 ms, about four seconds, because the list fills only after the
    // folder is read. It returns an invalid index if the name never appears.
    for (int wait = 0; wait < 200; ++wait) {
        QAbstractItemModel* model = list->model();
        const QModelIndex root = list->rootIndex();
        for (int row = 0; row < model->rowCount(root); ++row) {
            const QModelIndex index = model->index(row, 0, root);
            if (index.data().toString() == name) return index;
        }
        QTest::qWait(20);
    }
    return {};
}

void selectItem(ui::PickerDialog& dialog, const QString& name) {
    const QModelIndex index = itemRow(dialog, name);
    QVERIFY2(index.isValid(), qPrintable(name));
    // Selecting a row through the selection model fills the name field, as a click would.
    dialog.itemList()->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

}  // namespace

class BrowseDialogTests : public QObject {
    Q_OBJECT

private slots:
    void init() { ui::BrowseDialogsSeam::clear(); }

    void folderPickerCaptions() {
        ui::PickerDialog dialog(nullptr, ui::PickerKind::Folder, "Browse for folders");
        QCOMPARE(dialog.windowTitle(), QString("Browse for folders"));
        QCOMPARE(dialog.acceptButton()->text(), QString("Select"));
        QCOMPARE(dialog.findChild<QLabel*>("fileNameLabel")->text(), QString("Folder Name:"));
        // The Qt widget dialog is used rather than a native one, so its list, label and buttons
        // can be found and driven.
        QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
        ui::PickerDialog file(nullptr, ui::PickerKind::File, "Browse for files");
        QCOMPARE(file.acceptButton()->text(), QString("Save"));
        QCOMPARE(file.findChild<QLabel*>("fileNameLabel")->text(), QString("File Name:"));
        QCOMPARE(file.nameFilters(), QStringList{"All Files (*.*)"});
    }

    void selectingAFolderReturnsItsFullPath() {
        const QString root = makeTree();
        ui::PickerDialog dialog(nullptr, ui::PickerKind::Folder, "Browse for folders");
        dialog.prepare(root, QString(), nullptr);
        dialog.open();
        selectItem(dialog, "alpha");
        QCOMPARE(dialog.nameField()->text(), QString("alpha"));
        dialog.acceptButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // chosenPath is the shown folder joined with the selected name.
        QCOMPARE(dialog.chosenPath(), root + "/alpha");
    }

    void selectingAFileLeavesThePickerOpen() {
        const QString root = makeTree();
        ui::PickerDialog dialog(nullptr, ui::PickerKind::Folder, "Browse for folders");
        dialog.prepare(root, QString(), nullptr);
        dialog.open();
        selectItem(dialog, "notes.txt");
        dialog.acceptButton()->click();
        // In a folder picker, accepting with a file selected keeps the dialog open and chooses
        // nothing.
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.chosenPath().isEmpty());
        dialog.reject();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void nothingSelectedAndNoNameReturnsTheFolderShown() {
        const QString root = makeTree();
        ui::PickerDialog dialog(nullptr, ui::PickerKind::Folder, "Browse for folders");
        // The trailing slash given to prepare does not appear in the chosen path.
        dialog.prepare(root + "/beta/", QString(), nullptr);
        dialog.open();
        QVERIFY(dialog.acceptButton()->isEnabled());
        dialog.acceptButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.chosenPath(), root + "/beta");
    }

    void aTypedPathIsNavigatedToAndTheNameEmptied_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");  // relative to the tree
        QTest::newRow("name in the folder") << "alpha" << "/alpha";
        QTest::newRow("relative path") << "alpha/inner" << "/alpha/inner";
        QTest::newRow("full path") << "%ROOT%/beta" << "/beta";
        // In these two rows the typed text is not a folder, so the picker stays on the tree's
        // root.
        QTest::newRow("not a folder") << "notes.txt" << "";
        QTest::newRow("missing") << "nothing-here" << "";
    }
    void aTypedPathIsNavigatedToAndTheNameEmptied() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        const QString root = makeTree();
        ui::PickerDialog dialog(nullptr, ui::PickerKind::Folder, "Browse for folders");
        dialog.prepare(root, QString(), nullptr);
        dialog.open();
        QVERIFY(itemRow(dialog, "alpha").isValid());
        dialog.nameField()->setFocus();
        // Pasted, as a user brings a long path. (Qt's dialog may already open the folder part
        // of a full path while it is entered; the end is the same.)
        QApplication::clipboard()->setText(typed.replace("%ROOT%", root));
        QTest::keyClick(dialog.nameField(), Qt::Key_V, Qt::ControlModifier);
        // Pasting chooses nothing by itself.
        QVERIFY(dialog.chosenPath().isEmpty());
        dialog.acceptButton()->click();
        // The first accept navigates to the typed path, or stays put, instead of closing the
        // dialog.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.nameField()->text(), QString());
        QCOMPARE(dialog.shownFolder(), root + shown);
        // Now nothing is selected and the name is empty: "Select" takes the folder shown.
        dialog.acceptButton()->click();
        QCOMPARE(dialog.chosenPath(), root + shown);
    }

    void filePickerChoosesFilesAndOpensFolders() {
        const QString root = makeTree();
        ui::PickerDialog dialog(nullptr, ui::PickerKind::File, "Browse for files");
        dialog.prepare(root, QString(), nullptr);
        dialog.open();
        // A script without a dot is listed although the filter reads "*.*".
        QVERIFY(itemRow(dialog, "backup-script").isValid());
        // In a file picker, accepting with a folder selected opens that folder.
        selectItem(dialog, "alpha");
        dialog.acceptButton()->click();
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.shownFolder(), root + "/alpha");
        // Back to the root, so the script can be selected.
        dialog.setDirectory(root);
        selectItem(dialog, "backup-script");
        dialog.acceptButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.chosenPath(), root + "/backup-script");
    }

    void saveFilePickerProposesAName() {
        const QString root = makeTree();
        ui::PickerDialog dialog(nullptr, ui::PickerKind::SaveFile, "Save Log File");
        dialog.setNameFilters({"Log files (*.log)", "All files (*.*)"});
        dialog.setDefaultSuffix("log");
        dialog.prepare(root, "1700000000.log", nullptr);
        dialog.open();
        QCOMPARE(dialog.nameField()->text(), QString("1700000000.log"));
        QCOMPARE(dialog.acceptButton()->text(), QString("Save"));
        dialog.acceptButton()->click();
        // Accepting the proposed name joins it with the start folder.
        QCOMPARE(dialog.chosenPath(), root + "/1700000000.log");

        ui::PickerDialog typed(nullptr, ui::PickerKind::SaveFile, "Save Log File");
        typed.setDefaultSuffix("log");
        typed.prepare(root, "x.log", nullptr);
        typed.open();
        typed.nameField()->setText("monday");
        typed.acceptButton()->click();
        // A typed name without a suffix gets the default suffix, so "monday" becomes monday.log.
        QCOMPARE(typed.chosenPath(), root + "/monday.log");
    }

    void firstPlacement_data() {
        QTest::addColumn<QRect>("reference");
        QTest::addColumn<QSize>("picker");
        QTest::addColumn<int>("desktopBottom");
        QTest::addColumn<QRect>("expected");
        // Centred: x = 100 + (600 - 400) / 2 = 200 and y = 100 + (400 - 200) / 2 = 200.
        QTest::newRow("centred") << QRect(100, 100, 600, 400) << QSize(400, 200) << 1000 << QRect(200, 200, 400, 200);
        // Centring would put the picker at 0,0, because the offsets (200 - 400) / 2 and (100 -
        // 300) / 2 are both -100. The expected result keeps it at the owner's own top-left corner
        // instead.
        QTest::newRow("larger than the owner") << QRect(100, 100, 200, 100) << QSize(400, 300) << 1000
                                               << QRect(100, 100, 400, 300);
        // x is centred at 200. Centring y would give 550, and the picker would then end at 850,
        // below desktopBottom 768, so the expected y is moved up to 368.
        QTest::newRow("pulled up from the bottom") << QRect(0, 500, 800, 400) << QSize(400, 300) << 768
                                                   << QRect(200, 368, 400, 300);
    }
    void firstPlacement() {
        QFETCH(QRect, reference);
        QFETCH(QSize, picker);
        QFETCH(int, desktopBottom);
        QFETCH(QRect, expected);
        QCOMPARE(ui::firstPickerPlacement(reference, picker, desktopBottom), expected);
    }

    void aMovedPickerReopensWhereItWasLeft() {
        const QString root = makeTree();
        QWidget owner;
        owner.setGeometry(50, 50, 700, 500);
        owner.show();
        ui::PickerPlacement placement;
        QVERIFY(placement.isEmpty());
        {
            ui::PickerDialog dialog(&owner, ui::PickerKind::Folder, "Browse for folders");
            dialog.prepare(root, QString(), &placement);
            dialog.open();
            // Opening fills the placement, even before the dialog is moved.
            QVERIFY(!placement.isEmpty());
            dialog.setGeometry(30, 40, 500, 380);
            dialog.reject();
        }
        // Closing the dialog stored its moved geometry in the shared placement.
        QCOMPARE(placement.rect(), QRect(30, 40, 500, 380));
        ui::PickerDialog again(&owner, ui::PickerKind::Folder, "Browse for folders");
        again.prepare(root, QString(), &placement);
        again.open();
        // The second dialog opens at the stored geometry instead of being centred again.
        QCOMPARE(again.geometry(), QRect(30, 40, 500, 380));
        again.reject();
    }

    void modalPickerReturnsTheChoice() {
        const QString root = makeTree();
        // Seam answering is switched off so a real modal dialog runs. The zero-delay timer acts
        // once the modal loop is running.
        ui::BrowseDialogsSeam::setAnswering(false);
        QTimer::singleShot(0, [root] {
            auto* dialog = qobject_cast<ui::PickerDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            selectItem(*dialog, "beta");
            dialog->acceptButton()->click();
        });
        ui::BrowseDialogs pickers;
        QString path = root;
        const bool chosen = pickers.browseForFolder(nullptr, path, "Browse for folders");
        ui::BrowseDialogsSeam::clear();
        QTimer::singleShot(0, [] {
            if (QWidget* dialog = QApplication::activeModalWidget()) QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QString other = root;
        // A cancelled picker returns false and leaves the passed path unchanged.
        const bool cancelled = !pickers.browseForFolder(nullptr, other, "Browse for folders");
        // Answering is switched back on, so later tests do not show real pickers.
        ui::BrowseDialogsSeam::setAnswering(true);
        QVERIFY(chosen);
        QCOMPARE(path, root + "/beta");
        QVERIFY(cancelled);
        QCOMPARE(other, root);
        // BrowseDialogs keeps its placement across calls.
        QVERIFY(!pickers.placement.isEmpty());
    }

    void seamAnswersInOrderAndCancelsWhenEmpty() {
        QVERIFY(ui::BrowseDialogsSeam::answering());
        // Two queued answers, a folder and then a cancel. The third call finds the queue empty and
        // also cancels.
        ui::BrowseDialogsSeam::setNextFolder("/srv/data");
        ui::BrowseDialogsSeam::setNextCancel();
        ui::BrowseDialogs pickers;
        QString a = "/start";
        QVERIFY(pickers.browseForFolder(nullptr, a, "Browse for folders"));
        QCOMPARE(a, QString("/srv/data"));
        QString b = "/start";
        QVERIFY(!pickers.browseForFile(nullptr, b, "", "Browse for files"));
        QCOMPARE(b, QString("/start"));
        QString c;
        QVERIFY(!pickers.browseForSaveFile(nullptr, nullptr, c, "/home/x/Desktop", "17.log", "Save Log File",
                                           {"Log files (*.log)"}, "log"));
        // Every call is recorded, whether it was answered with a path or cancelled.
        const auto& asked = ui::BrowseDialogsSeam::requests();
        QCOMPARE(asked.size(), 3);
        QCOMPARE(asked[0].kind, ui::PickerKind::Folder);
        QCOMPARE(asked[0].startFolder, QString("/start"));
        QCOMPARE(asked[0].answer, QString("/srv/data"));
        QCOMPARE(asked[1].kind, ui::PickerKind::File);
        QCOMPARE(asked[1].title, QString("Browse for files"));
        QVERIFY(!asked[1].accepted);
        QCOMPARE(asked[2].initialName, QString("17.log"));
        QCOMPARE(asked[2].startFolder, QString("/home/x/Desktop"));
    }
};

STRANDKEEP_WINDOW_TEST(BrowseDialogTests)
#include "browse_dialogs_tests.moc"
