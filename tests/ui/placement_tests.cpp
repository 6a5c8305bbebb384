/*
 * Tests for window placement. fitPlacement fits a stored rectangle into the screens' work areas:
 * on first start, when a monitor is gone, when it is too large, across several screens, with
 * extreme int values, and with frame margins. Other cases cover placement names shared between
 * windows, values stored and read under per-window names, restoring state onto a widget, and
 * saving the normal rectangle and state. climits supplies INT_MAX and INT_MIN.
 */
#include <climits>

#include <QFile>
#include <QTest>
#include <QWidget>

#include "tests/window_common/window_test.h"
#include "ui/settings.h"
#include "ui/window_placement.h"

// This lets QTest data columns and QFETCH carry StoredPlacement.
Q_DECLARE_METATYPE(ui::StoredPlacement)

namespace {
const QRect kFullHd(0, 0, 1920, 1040);  // 1920 x 1080 less a 40-pixel panel
// This screen starts at x 1920, directly to the right of kFullHd.
const QRect kRightScreen(1920, 0, 1280, 1024);
// The fields are in the order Left, Top, Width, Height and State, followed by a flag. These values
// match what reading gives when nothing is stored.
const ui::StoredPlacement kNothingStored{0, 0, 610, 550, 0, false};
}  // namespace

class PlacementTests : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the stored values, the screens, the rectangle expected, and whether
    // fitPlacement should report a first start.
    void fitting_data() {
        QTest::addColumn<ui::StoredPlacement>("stored");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("expected");
        QTest::addColumn<bool>("firstUse");
        // First start: nothing stored (read as 0, 0, 610, 550).
        QTest::newRow("first start, large screen: half the width, height at least 550, centred")
            << kNothingStored << QList<QRect>{kFullHd} << QRect(480, 245, 960, 550) << true;
        // Half of 1024 is 512, below 610, so the width is 610. Centred: (1024 − 610) / 2 = 207 and
        // (768 − 550) / 2 = 109.
        QTest::newRow("first start, 1024 x 768: 610 x 550")
            << kNothingStored << QList<QRect>{QRect(0, 0, 1024, 768)} << QRect(207, 109, 610, 550) << true;
        // Half of 1100 is 550, below 610, so the width is 610. Centred: (1100 − 610) / 2 = 245 and
        // (800 − 550) / 2 = 125.
        QTest::newRow("first start, half below the minimum: 610 x 550")
            << kNothingStored << QList<QRect>{QRect(0, 0, 1100, 800)} << QRect(245, 125, 610, 550) << true;
        // The origin with a size other than the default is not a first start.
        QTest::newRow("stored at exactly (0, 0) is a position like any other")
            << ui::StoredPlacement{0, 0, 700, 600, 2} << QList<QRect>{kFullHd} << QRect(0, 0, 700, 600) << false;
        // The default 610 × 550 is shrunk to the whole 600 × 500 screen.
        QTest::newRow("first start on a screen smaller than 610 x 550 still fits")
            << kNothingStored << QList<QRect>{QRect(0, 0, 600, 500)} << QRect(0, 0, 600, 500) << true;
        // Stored rectangles.
        QTest::newRow("inside: unchanged")
            << ui::StoredPlacement{100, 50, 700, 600, 0} << QList<QRect>{kFullHd} << QRect(100, 50, 700, 600) << false;
        // The rectangle lies beyond x 1920, so it is moved until its right edge meets 1920: 1920 −
        // 700 = 1220. The top is kept.
        QTest::newRow("monitor gone: back inside the nearest one")
            << ui::StoredPlacement{2500, 300, 700, 600, 0} << QList<QRect>{kFullHd} << QRect(1220, 300, 700, 600) << false;
        // Both coordinates are clamped to the work area's corner.
        QTest::newRow("monitor gone, left and above")
            << ui::StoredPlacement{-3000, -900, 700, 600, 0} << QList<QRect>{kFullHd} << QRect(0, 0, 700, 600) << false;
        // Both sides are clamped to the 1920 × 1040 work area.
        QTest::newRow("too large: shrunk to the work area")
            << ui::StoredPlacement{10, 10, 2500, 1500, 0} << QList<QRect>{kFullHd} << QRect(0, 0, 1920, 1040) << false;
        // The bottom would be 1400, past 1040, so the top becomes 1040 − 600 = 440.
        QTest::newRow("below the panel: moved up")
            << ui::StoredPlacement{10, 800, 700, 600, 0} << QList<QRect>{kFullHd} << QRect(10, 440, 700, 600) << false;
        // The rectangle lies wholly within the right screen (x 1920 to 3200), so it is unchanged.
        QTest::newRow("second screen kept")
            << ui::StoredPlacement{2000, 100, 700, 600, 0} << QList<QRect>{kFullHd, kRightScreen}
            << QRect(2000, 100, 700, 600) << false;
        // The span 1800 to 2500 overlaps the first screen by 120 pixels and the right one by 580,
        // so the right screen wins and the left edge moves to 1920.
        QTest::newRow("across two screens: fitted into the one it overlaps most")
            << ui::StoredPlacement{1800, 100, 700, 600, 0} << QList<QRect>{kFullHd, kRightScreen}
            << QRect(1920, 100, 700, 600) << false;
        // 1500 × 1200 exceeds 1280 × 1024, so the window takes the whole right screen.
        QTest::newRow("too large for the second screen")
            << ui::StoredPlacement{2000, 100, 1500, 1200, 0} << QList<QRect>{kFullHd, kRightScreen}
            << QRect(1920, 0, 1280, 1024) << false;
        // Values a hand-edited settings file may hold: no sum overflows, the window stays visible.
        QTest::newRow("largest position") << ui::StoredPlacement{INT_MAX, INT_MAX, 700, 600, 0}
                                          << QList<QRect>{kFullHd} << QRect(1220, 440, 700, 600) << false;
        // Even INT_MAX sizes clamp to the full work area without overflow.
        QTest::newRow("largest position and size") << ui::StoredPlacement{INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0}
                                                   << QList<QRect>{kFullHd} << QRect(0, 0, 1920, 1040) << false;
        // INT_MIN coordinates clamp to the corner (0, 0).
        QTest::newRow("smallest position") << ui::StoredPlacement{INT_MIN, INT_MIN, 700, 600, 0}
                                           << QList<QRect>{kFullHd} << QRect(0, 0, 700, 600) << false;
        // Left + width would overflow. The right screen is nearest, and its right edge gives 3200
        // − 700 = 2500.
        QTest::newRow("position near the largest, on the second screen")
            << ui::StoredPlacement{INT_MAX - 100, 100, 700, 600, 0} << QList<QRect>{kFullHd, kRightScreen}
            << QRect(2500, 100, 700, 600) << false;
        // A zero or negative size falls back to the default 610 × 550. The position is kept.
        QTest::newRow("no size: the default size")
            << ui::StoredPlacement{100, 50, 0, -7, 0} << QList<QRect>{kFullHd} << QRect(100, 50, 610, 550) << false;
        QTest::newRow("smallest size") << ui::StoredPlacement{100, 50, INT_MIN, INT_MIN, 0}
                                       << QList<QRect>{kFullHd} << QRect(100, 50, 610, 550) << false;
    }
    void fitting() {
        QFETCH(ui::StoredPlacement, stored);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, expected);
        QFETCH(bool, firstUse);
        // first is set to the opposite of the expected value, so the test proves fitPlacement
        // writes it.
        bool first = !firstUse;
        QCOMPARE(ui::fitPlacement(stored, screens, &first), expected);
        QCOMPARE(first, firstUse);
    }

    // The window's inside is placed; its frame (the title bar above it) must fit as well. A
    // rectangle stored at one scale is fitted to the screens at the current one.
    void theFrameStaysOnTheScreen_data() {
        // A single screen is used, and the frame margins are passed to fitPlacement.
        QTest::addColumn<ui::StoredPlacement>("stored");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("expected");
        // A frame of 2 pixels with a 30-pixel title bar.
        QTest::newRow("at the top: moved down by the title bar")
            << ui::StoredPlacement{10, 0, 700, 600, 0} << kFullHd << QRect(10, 30, 700, 600);
        // The inside is offset by the 2-pixel left frame and the 30-pixel title bar.
        QTest::newRow("at (0, 0): inside the frame") << ui::StoredPlacement{0, 0, 700, 600, 0} << kFullHd
                                                      << QRect(2, 30, 700, 600);
        // The room left inside the frame is 960 − 2 − 2 = 956 wide and 520 − 30 − 2 = 488 high, so
        // 1200 × 900 is shrunk to that.
        QTest::newRow("stored at scale 1, opened at scale 2 (half the logical screen)")
            << ui::StoredPlacement{100, 50, 1200, 900, 0} << QRect(0, 0, 960, 520) << QRect(2, 30, 956, 488);
        // The framed size is 614 × 582. Centred: (1024 − 614) / 2 + 2 = 207 and (768 − 582) / 2 +
        // 30 = 123.
        QTest::newRow("first start centres the framed window")
            << kNothingStored << QRect(0, 0, 1024, 768) << QRect(207, 123, 610, 550);
    }
    void theFrameStaysOnTheScreen() {
        QFETCH(ui::StoredPlacement, stored);
        QFETCH(QRect, screen);
        QFETCH(QRect, expected);
        // Passing nullptr shows that the first-start flag may be omitted. The margins are left,
        // top, right and bottom.
        QCOMPARE(ui::fitPlacement(stored, {screen}, nullptr, QMargins(2, 30, 2, 2)), expected);
    }

    // Where windows report no position (Wayland reports every window at (0, 0)), the size and
    // the maximised state come back all the same; only nothing stored is a first start.
    void aStateStoredAtTheOriginIsApplied() {
        QFile::remove(ui::Settings().fileName());
        ui::Settings s;
        QWidget fresh;
        fresh.setObjectName("Form1");
        // With nothing stored, the normal state is returned.
        QCOMPARE(ui::restoreWindowPlacement(fresh, true, s), int(ui::kStateNormal));
        // A rectangle stored at (0, 0) is not treated as a first start, so the maximised state is
        // applied.
        ui::writePlacement(s, "Form1", {0, 0, 500, 400, ui::kStateMaximised});
        QWidget form;
        form.setObjectName("Form1");
        QCOMPARE(ui::restoreWindowPlacement(form, true, s), int(ui::kStateMaximised));
        QVERIFY(form.windowState() & Qt::WindowMaximized);
        // A widget that has not been shown may have an empty normalGeometry, so the plain size is
        // used in that case.
        QCOMPARE(form.normalGeometry().size().isEmpty() ? form.size() : form.normalGeometry().size(), QSize(500, 400));
        ui::writePlacement(s, "Form1", {0, 0, 500, 400, ui::kStateMinimised});
        QWidget tray;
        tray.setObjectName("Form1");
        // The minimised state is only returned. The test does not check the widget's state.
        QCOMPARE(ui::restoreWindowPlacement(tray, true, s), int(ui::kStateMinimised));
    }

    // A single-digit "_N" suffix is dropped, so viewers share one set of values. Two digits, or a
    // trailing underscore with no digit, keep the name whole.
    void placementNames_data() {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("main window") << "Form1" << "Form1";
        QTest::newRow("log viewer") << "Form_ViewLog" << "Form_ViewLog";
        QTest::newRow("second log viewer shares") << "Form_ViewLog_1" << "Form_ViewLog";
        QTest::newRow("two-digit suffix keeps its own") << "Form_ViewLog_12" << "Form_ViewLog_12";
        QTest::newRow("trailing underscore") << "Form_" << "Form_";
    }
    void placementNames() {
        QFETCH(QString, objectName);
        QFETCH(QString, expected);
        QCOMPARE(ui::placementName(objectName), expected);
    }

    void storedValuesRoundTripUnderTheirNames() {
        QFile::remove(ui::Settings().fileName());
        ui::Settings s;
        // Each value goes under the name plus " Width", " Height", " Left", " Top" or " State".
        QVERIFY(ui::writePlacement(s, "Form_ViewLog", {11, 22, 633, 444, 2}));
        for (const char* suffix : {" Width", " Height", " Left", " Top", " State"})
            QVERIFY(ui::Settings().contains(QString("Form_ViewLog") + suffix));
        const ui::StoredPlacement p = ui::readPlacement(ui::Settings(), "Form_ViewLog");
        QCOMPARE(p.Left, 11);
        QCOMPARE(p.Top, 22);
        QCOMPARE(p.Width, 633);
        QCOMPARE(p.Height, 444);
        QCOMPARE(p.State, 2);
        // A window on a screen left of the primary one keeps its negative position.
        QVERIFY(ui::writePlacement(s, "Form1", {-1500, -20, 700, 500, 0}));
        QCOMPARE(ui::readPlacement(ui::Settings(), "Form1").Left, -1500);
        QCOMPARE(ui::readPlacement(ui::Settings(), "Form1").Top, -20);
        // An unknown name reads as 610 × 550 at the origin.
        const ui::StoredPlacement none = ui::readPlacement(ui::Settings(), "Nothing");
        QCOMPARE(none.Width, 610);
        QCOMPARE(none.Height, 550);
        QCOMPARE(none.Left, 0);
    }

    // With applyState false, 0 is returned and the widget is not maximised even though 2 is
    // stored. The geometry is still applied.
    void windowStatesOnRestore_data() {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<int>("storedState");
        QTest::addColumn<bool>("applyState");
        QTest::addColumn<int>("returned");
        QTest::addColumn<bool>("maximised");
        QTest::newRow("main window maximised") << "Form1" << 2 << true << 2 << true;
        QTest::newRow("main window minimised: left to the caller") << "Form1" << 1 << true << 1 << false;
        QTest::newRow("log viewer never applies a state") << "Form_ViewLog" << 2 << false << 0 << false;
        QTest::newRow("second log viewer reads the shared values") << "Form_ViewLog_1" << 2 << false << 0 << false;
    }
    void windowStatesOnRestore() {
        QFETCH(QString, objectName);
        QFETCH(int, storedState);
        QFETCH(bool, applyState);
        QFETCH(int, returned);
        QFETCH(bool, maximised);
        QFile::remove(ui::Settings().fileName());
        ui::Settings s;
        // The values are written under placementName, so Form_ViewLog_1 reads the Form_ViewLog
        // values.
        ui::writePlacement(s, ui::placementName(objectName), {30, 40, 500, 400, storedState});
        QWidget form;
        form.setObjectName(objectName);
        QCOMPARE(ui::restoreWindowPlacement(form, applyState, s), returned);
        QCOMPARE(bool(form.windowState() & Qt::WindowMaximized), maximised);
        // The stored rectangle is applied whatever the state.
        QCOMPARE(form.geometry(), QRect(30, 40, 500, 400));
    }

    void saveWritesTheNormalRectangleAndState() {
        QFile::remove(ui::Settings().fileName());
        QWidget form;
        form.setObjectName("Form_ViewLog_1");
        form.setGeometry(50, 60, 400, 300);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ui::Settings s;
        QVERIFY(ui::saveWindowPlacement(form, s));
        // Form_ViewLog_1 saves under the shared name Form_ViewLog.
        ui::StoredPlacement p = ui::readPlacement(ui::Settings(), "Form_ViewLog");
        QCOMPARE(QRect(p.Left, p.Top, p.Width, p.Height), QRect(50, 60, 400, 300));
        QCOMPARE(p.State, 0);
        // Hidden after being minimised (into the notification area) is stored as minimised.
        form.setWindowState(Qt::WindowMinimized);
        form.hide();
        QVERIFY(ui::saveWindowPlacement(form, s));
        p = ui::readPlacement(ui::Settings(), "Form_ViewLog");
        QCOMPARE(p.State, 1);
        QCOMPARE(QRect(p.Left, p.Top, p.Width, p.Height), QRect(50, 60, 400, 300));
    }
};

STRANDKEEP_WINDOW_TEST(PlacementTests)
#include "placement_tests.moc"
