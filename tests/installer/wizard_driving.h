#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

// What the installer's and the uninstaller's window tests both do with a wizard.
namespace installer_testing {

// The wizard's child of that name and type; a test that names one the wizard lacks stops there.
template <typename T>
T* wizardChild(const QWidget& wizard, const char* name) {
    T* child = wizard.findChild<T*>(name);
    if (!child) qFatal("no child %s", name);
    return child;
}

// The heading of the page the wizard shows.
inline QString wizardHeading(const QWidget& wizard) { return wizardChild<QLabel>(wizard, "lb_Heading")->text(); }

}  // namespace installer_testing
