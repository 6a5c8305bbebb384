#pragma once

#include <QApplication>
#include <QObject>
#include <QWidget>

#include <functional>
#include <memory>

// Window test programs hold several Qt Test classes. Each class registers itself with
// STRANDKEEP_WINDOW_TEST(Class); the program runs the class named by its first argument, or
// every class without one. The program's main gives each run folders of its own (HOME, XDG_*,
// TMPDIR), the offscreen platform, and answers every message box without showing it.
namespace window_testing {

using Factory = std::function<std::unique_ptr<QObject>()>;

struct Registration {
    Registration(const char* name, Factory factory);
};

// The shown top-level window of that object name, or null.
inline QWidget* shownWindow(const QString& objectName) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName && w->isVisible()) return w;
    return nullptr;
}

}  // namespace window_testing

#define STRANDKEEP_WINDOW_TEST(Class) \
    static const window_testing::Registration registration_##Class(#Class, [] { return std::make_unique<Class>(); });
