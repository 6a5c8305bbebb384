/*
 * Checks the helper functions behind the location and schedule dialogs without opening a window.
 * The helpers cover storing typed folders, exclusion values and target structures; the structure
 * button's cycle; 12/24-hour conversion; and start-time and next-run calculation. The folder
 * helpers take the typed text plus an explicit home folder, fill an out string and return whether
 * the input was accepted. This lets the rows fix exact results without depending on the real home.
 * The time tests set the time zone themselves and leave it at UTC.
 */
#include <QDate>
#include <QTest>

#include "dialogs/location_forms.h"
#include "dialogs/schedule_times.h"
#include "tests/common/test_support.h"
#include "tests/window_common/window_test.h"

class LocationFormTests : public QObject {
    Q_OBJECT

private slots:
    // An accepted folder is trimmed, has a leading "~" expanded with the given home, and ends in
    // exactly one separator. Empty, blank and relative input is refused.
    void typedFolders_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "/data" << true << "/data/";
        QTest::newRow("already ending in /") << "/data/" << true << "/data/";
        QTest::newRow("spaces around") << "  /data/photos  " << true << "/data/photos/";
        QTest::newRow("colon kept") << "/mnt/c:/x" << true << "/mnt/c:/x/";
        // "~" is expanded with the home passed in, "/home/someone", never with the process's own
        // home.
        QTest::newRow("home") << "~/Documents" << true << "/home/someone/Documents/";
        QTest::newRow("home alone") << "~" << true << "/home/someone/";
        // Root keeps its single separator rather than becoming "//".
        QTest::newRow("root") << "/" << true << "/";
        QTest::newRow("relative") << "data/photos" << false << "";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("blank") << "   " << false << "";
        // Only a bare "~" or "~/" is expanded; "~other" is refused rather than read as another
        // account's home.
        QTest::newRow("tilde user") << "~other/x" << false << "";
    }
    // out is compared only for accepted rows; its contents after a refusal are not checked.
    void typedFolders() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        std::string out;
        QCOMPARE(dialogs::storedFolder(typed.toStdString(), "/home/someone", out), accepted);
        if (accepted) QCOMPARE(QString::fromStdString(out), stored);
    }

    // Exclusion values are trimmed and have "~" expanded like folders but get no trailing
    // separator. Relative or blank values are refused.
    void exclusionValues_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored");
        QTest::newRow("trimmed, no separator added") << "  /data/cache  " << true << "/data/cache";
        QTest::newRow("home") << "~/tmp" << true << "/home/someone/tmp";
        QTest::newRow("relative") << "cache" << false << "";
        QTest::newRow("empty") << " " << false << "";
    }
    void exclusionValues() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        std::string out;
        QCOMPARE(dialogs::storedExclusionValue(typed.toStdString(), "/home/someone", out), accepted);
        if (accepted) QCOMPARE(QString::fromStdString(out), stored);
    }

    // A structure loses every leading and trailing separator and then gains one trailing one:
    // "//Backup/c:/x" becomes "Backup/c:/x/". Input that is blank or all separators is stored as
    // empty. A ".." component is refused anywhere, while dots inside names pass.
    void targetStructures_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored");
        QTest::newRow("relative") << "Data" << true << "Data/";
        QTest::newRow("leading and trailing") << "/Data/" << true << "Data/";
        QTest::newRow("two leading") << "//Backup/c:/x" << true << "Backup/c:/x/";
        QTest::newRow("empty stays empty") << "  " << true << "";
        QTest::newRow("only separators") << "///" << true << "";
        QTest::newRow("dot dot") << "a/../b" << false << "";
        QTest::newRow("leading dot dot") << "../b" << false << "";
        QTest::newRow("trailing dot dot") << "a/.." << false << "";
        QTest::newRow("dots in names") << "a..b/..c" << true << "a..b/..c/";
    }
    // out starts as "unchanged" so an accepted empty structure must actually overwrite it.
    // shownTargetStructure must undo only the trailing separator: "Data/" shows as "Data" and ""
    // stays "".
    void targetStructures() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        std::string out = "unchanged";
        QCOMPARE(dialogs::storedTargetStructure(typed.toStdString(), out), accepted);
        if (accepted) QCOMPARE(QString::fromStdString(out), stored);
        if (accepted) QCOMPARE(QString::fromStdString(dialogs::shownTargetStructure(out)),
                               stored.endsWith('/') ? stored.chopped(1) : stored);
    }

    // nextTargetStructure takes the source folder and the current structure. From anything but the
    // full form it returns the full form, and from the full form it returns the last folder name.
    void targetStructureButtonCycles() {
        std::string current;
        current = dialogs::nextTargetStructure("/home/ann/Work/", current);
        QCOMPARE(current, std::string("home/ann/Work"));
        current = dialogs::nextTargetStructure("/home/ann/Work/", current);
        QCOMPARE(current, std::string("Work"));
        current = dialogs::nextTargetStructure("/home/ann/Work/", current);
        QCOMPARE(current, std::string("home/ann/Work"));
        // A typed structure with separators around still counts as the full form.
        QCOMPARE(dialogs::nextTargetStructure("/srv/data", "/srv/data/"), std::string("data"));
    }

    // 12 AM maps to hour 0 and 12 PM to hour 12. Other PM hours add 12, so 1 PM gives 13.
    void hoursOnTheTwentyFourHourClock_data() {
        QTest::addColumn<int>("hour");
        QTest::addColumn<bool>("pm");
        QTest::addColumn<int>("expected");
        QTest::newRow("12 AM") << 12 << false << 0;
        QTest::newRow("1 AM") << 1 << false << 1;
        QTest::newRow("11 AM") << 11 << false << 11;
        QTest::newRow("12 PM") << 12 << true << 12;
        QTest::newRow("1 PM") << 1 << true << 13;
        QTest::newRow("11 PM") << 11 << true << 23;
    }
    // Each row is also converted back with hourOf12, which must return the original hour and AM/PM
    // flag, so the two functions are exact inverses on 1 to 12.
    void hoursOnTheTwentyFourHourClock() {
        QFETCH(int, hour);
        QFETCH(bool, pm);
        QFETCH(int, expected);
        QCOMPARE(dialogs::hourOf24(hour, pm), expected);
        int back = 0;
        bool backPm = false;
        dialogs::hourOf12(expected, back, backPm);
        QCOMPARE(back, hour);
        QCOMPARE(backPm, pm);
    }

    void startTimesTakeTheirOwnDaylightSaving() {
        // The zone is switched so the two dates fall under different offsets. localDate must map
        // the summer result back to its own date.
        testing_support::setTimeZone("Europe/Berlin");
        // Winter (+01:00) and summer (+02:00) starts at 08:00 local time.
        QCOMPARE(dialogs::startTime(QDate(2027, 1, 15), 8, 0), std::int64_t(1799996400));
        QCOMPARE(dialogs::startTime(QDate(2027, 7, 15), 8, 0), std::int64_t(1815631200));
        QCOMPARE(dialogs::localDate(1815631200), QDate(2027, 7, 15));
        // The zone is reset to UTC so later tests are not affected.
        testing_support::setTimeZone("UTC");
    }

    void nextRunOfAnEditedStart() {
        testing_support::setTimeZone("UTC");
        const std::int64_t now = 1800000000;            // 2027-01-15 08:00 UTC
        // pastStart lies ten days back at one hour past now's time of day, so a daily schedule's
        // next 09:00 is exactly now + 3600.
        const std::int64_t pastStart = now - 10 * 86400 + 3600;  // ten days ago, 09:00
        // Daily: the first 09:00 not earlier than now, today.
        QCOMPARE(dialogs::nextRunForStart(pastStart, 1, "1,0,0,1,0,1", now), now + 3600);
        // One-time jobs keep their start, also a past one.
        QCOMPARE(dialogs::nextRunForStart(pastStart, 0, "0", now), pastStart);
        // A start ahead is itself the next run.
        QCOMPARE(dialogs::nextRunForStart(now + 500, 1, "1,0,0,1,0,1", now), now + 500);
        // A block the rules cannot answer keeps the start.
        QCOMPARE(dialogs::nextRunForStart(pastStart, 2, "1,0,0,2,0,1,0,0,0,0,0,0,0", now), pastStart);
    }
};

STRANDKEEP_WINDOW_TEST(LocationFormTests)
#include "location_form_tests.moc"
