#include "ui/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <climits>

#include "ui/settings.h"

namespace ui {

QString placementName(const QString& objectName) {
    const qsizetype last = objectName.lastIndexOf(QLatin1Char('_'));
    if (last >= 0 && last == objectName.size() - 2) return objectName.left(last);
    return objectName;
}

namespace {

long long overlapArea(const QRect& a, const QRect& b) {
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
}

// Distance between two rectangles along both axes (0 when they touch or overlap).
long long distanceSquared(const QRect& a, const QRect& b) {
    const long long aRight = static_cast<long long>(a.x()) + a.width(), aBottom = static_cast<long long>(a.y()) + a.height();
    const long long bRight = static_cast<long long>(b.x()) + b.width(), bBottom = static_cast<long long>(b.y()) + b.height();
    const long long dx = std::max({0LL, static_cast<long long>(b.x()) - aRight, static_cast<long long>(a.x()) - bRight});
    const long long dy = std::max({0LL, static_cast<long long>(b.y()) - aBottom, static_cast<long long>(a.y()) - bBottom});
    return dx * dx + dy * dy;
}

}  // namespace

QRect nearestWorkArea(const QRect& rect, const QList<QRect>& workAreas) {
    if (workAreas.isEmpty()) return {};
    // A rectangle without area (a stored width of 0) is looked for as its corner.
    const QRect probe(rect.topLeft(), QSize(std::max(1, rect.width()), std::max(1, rect.height())));
    long long bestOverlap = 0;
    int best = -1;
    for (int i = 0; i < workAreas.size(); ++i) {
        const long long area = overlapArea(probe, workAreas[i]);
        if (area > bestOverlap) {
            bestOverlap = area;
            best = i;
        }
    }
    if (best >= 0) return workAreas[best];
    long long bestDistance = LLONG_MAX;
    best = 0;
    for (int i = 0; i < workAreas.size(); ++i) {
        const long long d = distanceSquared(probe, workAreas[i]);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return workAreas[best];
}

QRect fitPlacement(const StoredPlacement& stored, const QList<QRect>& workAreas, bool* firstUse, const QMargins& frame) {
    // Stored values come from a settings file anyone could have edited: every sum below is made
    // in 64 bits, and a size without area falls back to the default, so the window always
    // opens where it can be seen and reached.
    long long left = stored.Left, top = stored.Top;
    long long width = stored.Width > 0 ? stored.Width : 610, height = stored.Height > 0 ? stored.Height : 550;
    const auto toInt = [](long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN / 2, INT_MAX / 2)); };
    // The probe is only used to pick a screen: clamped, so QRect's own right and bottom edges
    // cannot overflow.
    const QRect probe(toInt(left), toInt(top), toInt(std::min(width, 1LL << 24)), toInt(std::min(height, 1LL << 24)));
    const QRect nearest = nearestWorkArea(probe, workAreas);
    // The inside of the window must leave room for its frame within the work area.
    const QRect area = nearest.isEmpty() ? nearest : nearest.marginsRemoved(frame);
    // Edges as the window system counts them: right and bottom lie just outside.
    const long long areaLeft = area.x(), areaTop = area.y();
    const long long areaRight = areaLeft + area.width(), areaBottom = areaTop + area.height();
    // Only "nothing stored" is a first start: (0,0) is a position like any other.
    const bool first = !stored.Stored;
    if (firstUse) *firstUse = first;
    if (first) {
        width = areaRight > 1024 ? areaRight / 2 : width;
        if (width < 610) width = 610;
        height = areaBottom > 768 ? areaBottom / 2 : height;
        if (height < 550) height = 550;
        left = areaLeft + (areaRight - areaLeft - width) / 2;
        top = areaTop + (areaBottom - areaTop - height) / 2;
    }
    // Also after a first start: on a screen smaller than 610 x 550 the window must still fit,
    // so its title bar never lies out of reach.
    if (area.width() > 0 && area.width() < width) width = area.width();
    if (area.height() > 0 && area.height() < height) height = area.height();
    if (left + width > areaRight) left = areaRight - width;
    if (left < areaLeft) left = areaLeft;
    if (top + height > areaBottom) top = areaBottom - height;
    if (top < areaTop) top = areaTop;
    return QRect(toInt(left), toInt(top), toInt(std::min(width, 1LL << 24)), toInt(std::min(height, 1LL << 24)));
}

StoredPlacement readPlacement(const Settings& settings, const QString& name) {
    StoredPlacement p;
    auto read = [&](const char* suffix, int fallback) {
        return static_cast<int>(settings.readRegDword(name + QLatin1String(suffix), static_cast<std::uint32_t>(fallback)));
    };
    p.Left = read(" Left", 0);
    p.Top = read(" Top", 0);
    p.Width = read(" Width", 610);
    p.Height = read(" Height", 550);
    p.State = read(" State", 0);
    p.Stored = settings.contains(name + QLatin1String(" Width")) || settings.contains(name + QLatin1String(" Left"));
    return p;
}

bool writePlacement(Settings& settings, const QString& name, const StoredPlacement& p) {
    auto write = [&](const char* suffix, int value) {
        return settings.writeRegDword(name + QLatin1String(suffix), static_cast<std::uint32_t>(value));
    };
    settings.beginBatch();
    bool ok = write(" Width", p.Width);
    ok = write(" Height", p.Height) && ok;
    ok = write(" Left", p.Left) && ok;
    ok = write(" Top", p.Top) && ok;
    ok = write(" State", p.State) && ok;
    return settings.endBatch() && ok;
}

QList<QRect> screenWorkAreas() {
    QList<QRect> areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) areas.append(primary->availableGeometry());
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != primary) areas.append(screen->availableGeometry());
    return areas;
}

namespace {

bool placesWindows() { return !QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

}  // namespace

bool saveWindowPlacement(const QWidget& form, Settings& settings) {
    StoredPlacement p;
    const QRect normal = form.normalGeometry().isValid() ? form.normalGeometry() : form.geometry();
    p.Left = normal.x();
    p.Top = normal.y();
    p.Width = normal.width();
    p.Height = normal.height();
    if (form.windowState() & Qt::WindowMinimized) p.State = kStateMinimised;
    else if (form.windowState() & Qt::WindowMaximized) p.State = kStateMaximised;
    else p.State = kStateNormal;
    return writePlacement(settings, placementName(form.objectName()), p);
}

// What the window system draws around the window: the real frame once the window has one,
// otherwise a title bar's height above, as the style draws one.
QMargins frameAllowance(const QWidget& form) {
    const QWindow* window = form.windowHandle();
    if (window && window->isVisible() && !window->frameMargins().isNull()) return window->frameMargins();
    const int title = form.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &form);
    const int border = form.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &form);
    return QMargins(border, title + border, border, border);
}

int restoreWindowPlacement(QWidget& form, bool applyState, const Settings& settings) {
    const StoredPlacement stored = readPlacement(settings, placementName(form.objectName()));
    bool firstUse = false;
    const QRect rect = fitPlacement(stored, screenWorkAreas(), &firstUse, frameAllowance(form));
    if (placesWindows()) form.setGeometry(rect);
    else form.resize(rect.size());
    if (!applyState || firstUse) return kStateNormal;
    if (stored.State == kStateMaximised) {
        form.setWindowState(form.windowState() | Qt::WindowMaximized);
        return kStateMaximised;
    }
    return stored.State == kStateMinimised ? kStateMinimised : kStateNormal;
}

}  // namespace ui
