#pragma once

#include <QIcon>

namespace ui {

// The roles of the windows' 20 x 20 image list, referred to by number as the main window and
// the dialogs do.
enum ImageRole : int {
    kImageNewJob = 0,
    kImageEdit = 1,
    kImageDelete = 2,
    kImageDeleteLog = 3,
    kImageRun = 4,
    kImageStop = 5,
    kImageHelp = 6,
    kImageCheck = 7,        // the View menu's check mark
    kImageLogClean = 8,     // a log without warnings or errors
    kImageLogWarnings = 9,
    kImageLogErrors = 10,
    kImageTray = 11,        // the tray icon, and its first frame while a job is busy
    kImageTrayBusy = 12,    // the second frame
    kImageTrayFailed = 13,  // the tray icon after a run that failed, until the window is opened
    kImageViewLog = 14,
};
inline constexpr int kImageCount = 15;

// The icon of a role; a null icon for -1 ("no image") or any number outside the list.
QIcon roleIcon(int role);
// The application's own icon (window, about box, desktop entry).
QIcon applicationIcon();
// The resource path of a role's picture, for places that take a file name.
QString roleIconPath(int role);

}  // namespace ui
