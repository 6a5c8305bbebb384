/*
 * Checks how the main window starts. An unreadable catalogue makes start() and runStrandkeep fail
 * with a message naming the catalogue's path, and the file's bytes stay as they were. The splitter
 * height, column widths and window placement take their defaults at first start, and otherwise
 * come back from the settings written at exit. Each test begins from resetUserFiles. Settings are
 * put in place with ui::Settings and writePlacement before openWindow and are read back after
 * closeWindow.
 */
#include <QSplitter>
#include <QTest>
#include <QTreeView>

#include "shell/program.h"
#include "tests/shell/shell_fixture.h"
#include "tests/window_common/window_test.h"
#include "ui/window_placement.h"

using namespace shell_testing;

class StartupTests : public QObject {
    Q_OBJECT

private slots:
    void init() { resetUserFiles(); }

    // One row writes a file that is not a database at the catalogue's path; the other puts a
    // folder there.
    void anUnreadableCatalogueIsToldAndNothingStarts_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("folder");
        QTest::newRow("not a database") << QByteArray("this is not SQLite, but a user's precious file\n") << false;
        QTest::newRow("a folder in its place") << QByteArray() << true;
    }
    void anUnreadableCatalogueIsToldAndNothingStarts() {
        QFETCH(QByteArray, content);
        QFETCH(bool, folder);
        const QString path = QString::fromStdString(store::cataloguePath());
        // The data folder is made first so the catalogue's path can be created inside it.
        QDir().mkpath(QString::fromStdString(store::strandkeepDataFolder()));
        if (folder) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        TForm1 form(fastOptions());
        // A failed start gives an error text that names the path and a reason, and the window
        // stays hidden.
        QVERIFY(!form.start());
        QVERIFY2(form.catalogueError().contains(path), qPrintable(form.catalogueError()));
        QVERIFY(form.catalogueError().contains("Reason: "));
        QVERIFY(!form.isVisible());
        // When a file was written, its bytes must still be exactly as they were.
        if (!folder) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), content);
        }
    }

    void theProgramEndsWithAMessageWhenTheCatalogueIsUnreadable() {
        const QString path = QString::fromStdString(store::cataloguePath());
        QDir().mkpath(QString::fromStdString(store::strandkeepDataFolder()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("garbage, not a catalogue");
        file.close();
        // With no arguments and a bad catalogue, runStrandkeep returns 1 and shows exactly one
        // box, an error naming the path, as MessageBoxSeam records.
        QCOMPARE(shell::runStrandkeep({}), 1);
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 1);
        QCOMPARE(ui::MessageBoxSeam::shown()[0].kind, ui::MessageKind::Error);
        QVERIFY(ui::MessageBoxSeam::shown()[0].text.contains(path));
    }

    void firstStartUsesTheDefaults() {
        auto form = openWindow(fastOptions());
        // At first start the job list is 130 high and ShowToolbar is 1.
        QCOMPARE(form->findChild<QSplitter*>("Splitter1")->sizes().front(), 130);
        QCOMPARE(form->options().ShowToolbar, 1);
        // Centred in the work area (the offscreen screen is smaller than 1024 x 768).
        const QRect area = ui::screenWorkAreas().front();
        // The default size of 610 by 550 is clipped to the work area. For example, an area 500
        // wide gives a width of 500.
        QCOMPARE(form->geometry().size(), QSize(std::min(610, area.width()), std::min(550, area.height())));
        closeWindow(form);
        // At exit the placement is stored with State 0, neither minimised nor maximised, and with
        // the clipped width.
        const ui::StoredPlacement stored = ui::readPlacement(ui::Settings(), "Form1");
        QCOMPARE(stored.State, 0);
        QCOMPARE(stored.Width, std::min(610, area.width()));
    }

    // The Job column's width (and the others') comes back as the user left it.
    void theListColumnsKeepTheirWidths() {
        storeJob({"A", "", "", true});
        auto form = openWindow(fastOptions());
        form->findChild<QTreeView*>("lv_Jobs")->setColumnWidth(0, 321);
        form->findChild<QTreeView*>("lv_Logs")->setColumnWidth(0, 123);
        closeWindow(form);
        // The widths are stored as a comma-separated list that starts with column 0's width.
        QVERIFY(ui::Settings().readRegString("Option_JobColumns", "").startsWith("321,"));
        auto again = openWindow(fastOptions());
        QCOMPARE(again->findChild<QTreeView*>("lv_Jobs")->columnWidth(0), 321);
        QCOMPARE(again->findChild<QTreeView*>("lv_Logs")->columnWidth(0), 123);
        closeWindow(again);
    }

    void theJobListKeepsItsHeight_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("expected");
        // A stored height of 20 gives way to the default 130, while 200 is kept as stored.
        QTest::newRow("20 gives 130") << 20 << 130;
        QTest::newRow("200 stays") << 200 << 200;
    }
    void theJobListKeepsItsHeight() {
        QFETCH(int, stored);
        QFETCH(int, expected);
        ui::Settings().writeRegDword("Option_SizerLeftPane", stored);
        // A placement is stored too, so the window opens from the stored geometry and not the
        // defaults.
        ui::writePlacement(*std::make_unique<ui::Settings>(), "Form1", {20, 20, 500, 500, 0});
        auto form = openWindow(fastOptions());
        QCOMPARE(form->findChild<QSplitter*>("Splitter1")->sizes().front(), expected);
        form->findChild<QSplitter*>("Splitter1")->setSizes({150, 300});
        closeWindow(form);
        // The splitter's first size at exit, 150 here, is what gets stored.
        QCOMPARE(ui::Settings().readRegDword("Option_SizerLeftPane", 0), 150u);
    }

    void aStoredMinimisedStateNeverHidesTheOnlyWindow_data() {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("hiddenFlag");
        QTest::addColumn<int>("storedState");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("minimised");
        // Rows give the tray, the --hidden flag and the stored State, then the visibility and
        // minimised state expected. Without a tray the window always stays visible.
        QTest::newRow("State 1 with a tray: hidden in it") << true << false << 1 << false << true;
        QTest::newRow("State 1 without a tray: minimised, not hidden") << false << false << 1 << true << true;
        QTest::newRow("--hidden with a tray") << true << true << 0 << false << false;
        QTest::newRow("--hidden without a tray: minimised") << false << true << 0 << true << true;
        QTest::newRow("State 2: maximised") << false << false << 2 << true << false;
    }
    void aStoredMinimisedStateNeverHidesTheOnlyWindow() {
        QFETCH(bool, tray);
        QFETCH(bool, hiddenFlag);
        QFETCH(int, storedState);
        QFETCH(bool, visible);
        QFETCH(bool, minimised);
        ui::Settings settings;
        ui::writePlacement(settings, "Form1", {30, 30, 500, 400, storedState});
        TForm1::StartOptions options = fastOptions(tray);
        options.hidden = hiddenFlag;
        auto form = openWindow(options);
        QCOMPARE(form->isVisible(), visible);
        QCOMPARE(bool(form->windowState() & Qt::WindowMinimized), minimised);
        if (storedState == 2) QVERIFY(form->windowState() & Qt::WindowMaximized);
        closeWindow(form);
        // Placement is written on every exit, also from the tray.
        QCOMPARE(ui::readPlacement(ui::Settings(), "Form1").State, minimised ? 1 : storedState);
    }
};

STRANDKEEP_WINDOW_TEST(StartupTests)
#include "startup_tests.moc"
