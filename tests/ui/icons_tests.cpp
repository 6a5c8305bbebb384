/*
 * Renders each role icon to a 20 × 20 ARGB32 image and checks its pixels. Every role must give a
 * picture that is not nearly empty, and out-of-range roles must give null icons. The three tray
 * pictures must differ clearly from one another, and the failure picture must be mostly red.
 */
#include <QImage>
#include <QTest>

#include "tests/window_common/window_test.h"
#include "ui/icons.h"

namespace {
// Converting to ARGB32 makes pixelColor read alpha and colour in one fixed format.
QImage rendered(int role) { return ui::roleIcon(role).pixmap(20, 20).toImage().convertToFormat(QImage::Format_ARGB32); }

// The share of pixels whose colour differs clearly between two pictures.
double differentShare(const QImage& a, const QImage& b) {
    int different = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            // The absolute channel differences are summed, and a pixel counts only if the sum
            // exceeds 90. For example, (200, 0, 0) against (150, 30, 0) sums to 80 and is not
            // counted. Both images must be the same size.
            if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 90) ++different;
        }
    return double(different) / (a.width() * a.height());
}
}  // namespace

class IconTests : public QObject {
    Q_OBJECT

private slots:
    // Also proves the SVG plugins are installed: without them every picture is empty.
    void everyRoleHasAPicture() {
        // Valid roles run from 0 to kImageCount − 1. Both -1 and kImageCount must give null icons.
        for (int role = 0; role < ui::kImageCount; ++role) {
            const QImage image = rendered(role);
            QVERIFY2(!image.isNull(), qPrintable(QString::number(role)));
            int opaque = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) opaque += image.pixelColor(x, y).alpha() > 128;
            // More than 40 of the 400 pixels must have alpha above 128.
            QVERIFY2(opaque > 40, qPrintable(QString("role %1 is nearly empty").arg(role)));
        }
        QVERIFY(ui::roleIcon(-1).isNull());
        QVERIFY(ui::roleIcon(ui::kImageCount).isNull());
        QVERIFY(!ui::applicationIcon().pixmap(64, 64).isNull());
    }

    void trayPicturesAreClearlyDifferent() {
        // A share above 0.3 means more than 120 of the 400 pixels differ.
        QVERIFY(differentShare(rendered(ui::kImageTray), rendered(ui::kImageTrayBusy)) > 0.3);
        QVERIFY(differentShare(rendered(ui::kImageTray), rendered(ui::kImageTrayFailed)) > 0.3);
        QVERIFY(differentShare(rendered(ui::kImageTrayBusy), rendered(ui::kImageTrayFailed)) > 0.3);
    }

    void failurePictureIsMostlyRed() {
        const QImage image = rendered(ui::kImageTrayFailed);
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                red += c.alpha() > 128 && c.red() > 150 && c.green() < 90 && c.blue() < 90;
            }
        // More than 200 of the 400 pixels, i.e. over half, must be opaque and strongly red.
        QVERIFY(red > 200);
    }
};

STRANDKEEP_WINDOW_TEST(IconTests)
#include "icons_tests.moc"
