#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>

class QWidget;

namespace ui {

class Settings;

// A window's stored placement: its normal (restored) rectangle and its state.
struct StoredPlacement {
    int Left = 0;
    int Top = 0;
    int Width = 610;
    int Height = 550;
    int State = 0;  // 0 normal, 1 minimised, 2 maximised
    bool Stored = true;  // false: nothing stored yet (a first start)
};

// Window states as stored.
inline constexpr int kStateNormal = 0;
inline constexpr int kStateMinimised = 1;
inline constexpr int kStateMaximised = 2;

// The name a window's values are stored under: its object name, cut at its last underscore
// when that is the second-to-last character, so a second log viewer "Form_ViewLog_1" shares
// the values of "Form_ViewLog" (a longer suffix such as "_12" keeps its own values).
QString placementName(const QString& objectName);

// The work area nearest to a rectangle: the one it overlaps most, else the closest one; the
// first work area (the primary screen's) when none is given any preference. An empty list
// gives an empty rectangle.
QRect nearestWorkArea(const QRect& rect, const QList<QRect>& workAreas);

// Where a window with this stored placement opens, given the screens' available geometries
// (primary first), in the logical pixels of the current scale. Nothing stored is a first
// start: half the work area on screens wider than 1024 (taller than 768), never below
// 610 x 550, centred. A stored position, (0, 0) included, is kept: the stored rectangle is
// shrunk to the nearest work area and moved inside it. The rectangle is the window's inside;
// `frame` is what the window system draws around it (the title bar above), which is fitted
// into the work area as well, so the title bar is always within reach. `firstUse` tells which
// rule applied (the stored state is ignored on a first start).
QRect fitPlacement(const StoredPlacement& stored, const QList<QRect>& workAreas, bool* firstUse = nullptr,
                   const QMargins& frame = QMargins());

StoredPlacement readPlacement(const Settings& settings, const QString& name);
// Writes " Width", " Height", " Left", " Top", " State" in this order; false when a write failed.
bool writePlacement(Settings& settings, const QString& name, const StoredPlacement& placement);

// The available geometries of the attached screens, primary first.
QList<QRect> screenWorkAreas();

// Stores the form's normal rectangle and state under its placement name. A form that is
// minimised, or hidden after being minimised (into the notification area), stores State 1.
bool saveWindowPlacement(const QWidget& form, Settings& settings);

// Places the form from its stored values, fitted to the screens. With applyState, a stored
// maximised state is applied; a stored minimised state is left to the caller, who knows
// whether the desktop has a notification area to hide in. Returns the state the caller
// should apply (kStateNormal when applyState is off or on a first start). Where the window
// system does not let a program place its windows (Wayland), the size and the state are still
// applied; only the position is left to the window system.
int restoreWindowPlacement(QWidget& form, bool applyState, const Settings& settings);

}  // namespace ui
