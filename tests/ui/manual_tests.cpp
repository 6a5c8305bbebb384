// Finding the manual and opening it: the PDF where there is one and a program to show it,
// the manual's own window everywhere else.
#include <QApplication>
#include <QPointer>
#include <QDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QScrollBar>

#include "tests/common/test_support.h"
#include "ui/manual_help.h"
#include "ui/manual_window.h"

namespace {

ui::ManualWindow* shownManual() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* manual = qobject_cast<ui::ManualWindow*>(w); manual && manual->isVisible()) return manual;
    return nullptr;
}

void closeManual() {
    if (ui::ManualWindow* manual = shownManual()) {
        QPointer<ui::ManualWindow> gone(manual);
        manual->close();
        QTRY_VERIFY(gone.isNull());
    }
}

QString folder(const std::string& name) { return QString::fromStdString(testing_support::freshFolder(name)); }

void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    testing_support::writeFile(path.toStdString(), "%PDF-1.4\n");
}

QString script(const QString& body) {
    const QString path = folder("opener") + QStringLiteral("/open");
    testing_support::writeFile(path.toStdString(), "#!/bin/sh\n" + body.toStdString() + "\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

}  // namespace

class ManualTests : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        closeManual();
        ui::ManualSeam::reset();
    }

    // Where the PDF is looked for: beside the program first; a build tree's docs/ folder only
    // when the folder above the program holds a CMakeCache.txt.
    void thePdfIsFoundBesideTheProgramAndInItsBuildTree_data() {
        QTest::addColumn<QStringList>("files");  // relative to a root; the program lives in root/shell
        QTest::addColumn<QString>("found");      // relative to the root, empty for none
        QTest::newRow("installed") << QStringList{"shell/manual.pdf"} << "shell/manual.pdf";
        QTest::newRow("build tree") << QStringList{"CMakeCache.txt", "docs/manual.pdf"} << "docs/manual.pdf";
        QTest::newRow("beside wins") << QStringList{"CMakeCache.txt", "docs/manual.pdf", "shell/manual.pdf"}
                                     << "shell/manual.pdf";
        QTest::newRow("not a build tree") << QStringList{"docs/manual.pdf"} << "";
        QTest::newRow("build tree, not built") << QStringList{"CMakeCache.txt"} << "";
        QTest::newRow("nothing") << QStringList{} << "";
    }
    void thePdfIsFoundBesideTheProgramAndInItsBuildTree() {
        QFETCH(QStringList, files);
        QFETCH(QString, found);
        const QString root = folder("tree");
        QDir().mkpath(root + "/shell");
        for (const QString& file : files) touch(root + "/" + file);
        QCOMPARE(ui::findManualPdf(root + "/shell/"), found.isEmpty() ? QString() : QDir(root).filePath(found));
    }

    // No PDF, no opener, an opener that fails: the manual opens inside the program each time.
    // An opener that succeeds is left to show it.
    void theManualAlwaysOpensSomewhere_data() {
        QTest::addColumn<bool>("pdf");
        QTest::addColumn<QString>("opener");  // "none", "fails" or "works"
        QTest::addColumn<bool>("ownWindow");
        QTest::newRow("no pdf") << false << "works" << true;
        QTest::newRow("no opener") << true << "none" << true;
        QTest::newRow("opener missing on disk") << true << "missing" << true;
        QTest::newRow("opener fails") << true << "fails" << true;
        QTest::newRow("opener works") << true << "works" << false;
    }
    void theManualAlwaysOpensSomewhere() {
        QFETCH(bool, pdf);
        QFETCH(QString, opener);
        QFETCH(bool, ownWindow);
        const QString program = folder("program");
        if (pdf) touch(program + "/manual.pdf");
        ui::ManualSeam::setProgramFolder(program + "/");
        const QString record = folder("record") + "/opened";
        if (opener == "none") ui::ManualSeam::setOpener(QString());
        else if (opener == "missing") ui::ManualSeam::setOpener(program + "/no-such-opener");
        else if (opener == "fails") ui::ManualSeam::setOpener(script("echo \"$1\" > '" + record + "'; exit 3"));
        else ui::ManualSeam::setOpener(script("echo \"$1\" > '" + record + "'"));

        ui::openManual(nullptr);
        if (ownWindow) {
            QTRY_VERIFY(shownManual() != nullptr);
        } else {
            QTRY_VERIFY(QFileInfo::exists(record));
            QTest::qWait(200);  // the opener's end is seen
            QVERIFY(shownManual() == nullptr);
            QCOMPARE(QString::fromStdString(testing_support::readFile(record.toStdString())).trimmed(),
                     program + "/manual.pdf");
        }
    }

    // The manual's own window: its text, its headings as a nested contents list, a heading chosen
    // there brought into view; opening it again reuses the window.
    void theManualWindowListsItsHeadings() {
        ui::ManualSeam::setProgramFolder(folder("empty") + "/");
        QWidget* first = ui::openManualWindow(nullptr);
        auto* manual = qobject_cast<ui::ManualWindow*>(first);
        QVERIFY(manual);
        QCOMPARE(manual->windowTitle(), QString("Strandkeep Manual"));
        QVERIFY(manual->text()->toPlainText().contains("Strandkeep User Manual"));
        QTreeWidget* contents = manual->contents();
        QCOMPARE(contents->topLevelItemCount(), 1);
        QTreeWidgetItem* top = contents->topLevelItem(0);
        QCOMPARE(top->text(0), QString("Strandkeep User Manual"));
        const QList<QTreeWidgetItem*> found = contents->findItems("Keys", Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        QTreeWidgetItem* keys = found.front();
        QCOMPARE(keys->parent()->text(0), QString("2. The main window"));
        QCOMPARE(keys->parent()->parent(), top);
        manual->resize(700, 300);
        manual->show();
        QVERIFY(QTest::qWaitForWindowExposed(manual));
        contents->setCurrentItem(top);
        const int atTop = manual->text()->verticalScrollBar()->value();
        contents->setCurrentItem(keys);
        QVERIFY(manual->text()->verticalScrollBar()->value() > atTop + 100);
        QVERIFY(manual->text()->textCursor().block().text().contains("Keys"));
        QCOMPARE(ui::openManualWindow(nullptr), first);
    }
};

#include "tests/window_common/window_test.h"
STRANDKEEP_WINDOW_TEST(ManualTests)
#include "manual_tests.moc"
