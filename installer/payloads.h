#pragma once

#include <QByteArray>
#include <QString>

namespace installer {

// The files the installer carries inside itself, as Qt resources below one folder (the
// installer's own ":/payload/", a test's small stand-ins elsewhere). Resource names are
// matched without regard to case.
class PayloadSource {
public:
    explicit PayloadSource(QString resourceFolder = ":/payload/");

    // The bytes of the named resource. False when there is no such resource or it cannot be
    // read.
    bool read(const QString& resourceName, QByteArray& bytes) const;

    const QString& folder() const { return folder_; }

private:
    QString folder_;
};

}  // namespace installer
