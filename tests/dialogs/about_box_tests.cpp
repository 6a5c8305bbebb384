// The about box: its texts, the build date in local time, and the keys that close it.
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QTest>
#include <QUrl>

#include <cstdlib>
#include <string>

#include "dialogs/Form_About_Main.h"
#include "tests/common/test_support.h"
#include "tests/window_common/window_test.h"
#include "ui/message_box.h"

class AboutBoxTests : public QObject {
    Q_OBJECT

public slots:
    // Registered below as the handler for file URLs, so any attempt to open one is recorded here
    // instead of leaving the process.
    void openUrl(const QUrl& url) { opened << url; }

private:
    QList<QUrl> opened;

private slots:
    // Each test starts with no recorded message boxes or opened URLs.
    void init() {
        ui::MessageBoxSeam::clear();
        opened.clear();
    }
    // Every test leaves TZ at UTC again, because the build-date rows change it.
    void cleanup() { testing_support::setTimeZone("UTC0"); }

    // The build time is 14:00 UTC on 19 January 2019: the next day from +10 hours on.
    void buildDateIsTheLocalDate_data() {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("date");
        QTest::newRow("UTC") << "UTC0" << "Build Date: 01/19/2019";
        // POSIX TZ counts hours west of UTC as positive: EST5 is UTC-5, so 14:00 becomes 09:00 on
        // the same day.
        QTest::newRow("UTC-5") << "EST5" << "Build Date: 01/19/2019";
        // 14:00 plus 9:59 is 23:59, the last minute still on the 19th.
        QTest::newRow("UTC+9:59") << "XST-9:59" << "Build Date: 01/19/2019";
        // 14:00 plus 10 hours is exactly midnight, the first offset that shows the 20th.
        QTest::newRow("UTC+10") << "AEST-10" << "Build Date: 01/20/2019";
        QTest::newRow("UTC+13") << "NZDT-13" << "Build Date: 01/20/2019";
    }

    void buildDateIsTheLocalDate() {
        QFETCH(QString, zone);
        QFETCH(QString, date);
        testing_support::setTimeZone(zone.toStdString());
        TForm_About box;
        // The zone is set before the box is built, and the label is read straight after
        // construction.
        QCOMPARE(box.findChild<QLabel*>("lb_ReleaseDate")->text(), date);
    }

    void showsProductAndVersion() {
        TForm_About box;
        QCOMPARE(box.windowTitle(), QStringLiteral("About"));
        QCOMPARE(box.findChild<QLabel*>("lb_ProductNameVersion")->text(), QStringLiteral("Strandkeep   1.0.0.9"));
        QVERIFY(!box.findChild<QLabel*>("Image1")->pixmap().isNull());
        QVERIFY(!box.findChild<QLabel*>("lb_Notice")->text().isEmpty());
    }

    void escapeAndEnterClose_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Esc") << int(Qt::Key_Escape);
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    }

    void escapeAndEnterClose() {
        QFETCH(int, key);
        TForm_About box;
        box.show();
        // The key goes to the shown, active box; every row expects Accepted, Escape included.
        QVERIFY(QTest::qWaitForWindowActive(&box));
        QTest::keyClick(&box, Qt::Key(key));
        QVERIFY(!box.isVisible());
        QCOMPARE(box.result(), int(QDialog::Accepted));
    }

    // The manual is not beside a test program: the link closes the box (which would block the
    // manual's window) and opens the manual inside the program.
    void theLinkOpensTheManual() {
        // Opening the manual through the desktop would reach openUrl, so an empty list afterwards
        // shows it was opened inside the program.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
        TForm_About box;
        box.show();
        box.lb_LinkClick();
        QVERIFY(!box.isVisible());
        QCOMPARE(box.result(), int(QDialog::Accepted));
        QCOMPARE(TForm_About::manualPath(), QStringLiteral("The manual, inside Strandkeep"));
        QVERIFY(opened.isEmpty());
        QVERIFY(ui::MessageBoxSeam::shown().isEmpty());
        // The manual window is found among the shown windows by name and closed, so it does not
        // outlive the test.
        QWidget* manual = window_testing::shownWindow(QStringLiteral("ManualWindow"));
        QVERIFY(manual);
        manual->close();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }
};

STRANDKEEP_WINDOW_TEST(AboutBoxTests)
#include "about_box_tests.moc"
