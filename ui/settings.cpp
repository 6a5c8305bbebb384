#include "ui/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/file_system.h"
#include "store/private_data.h"

namespace ui {

namespace {

// The user's settings say which folders are backed up and where: the file is the owner's
// alone. A looser one is tightened when it is opened; a new one is made private just before Qt
// first writes it (Qt keeps an existing file's mode when it writes it again).
void makePrivate(const QString& fileName, bool create) {
    if (fileName.isEmpty()) return;
    const std::string path = QFile::encodeName(fileName).toStdString();
    if (create && !QFileInfo::exists(fileName)) {
        const QString folder = QFileInfo(fileName).absolutePath();
        if (!QFileInfo::exists(folder)) {
            QDir().mkpath(QFileInfo(folder).absolutePath());
            platform::makeFolder(QFile::encodeName(folder).toStdString(), store::kPrivateFolderMode);
        }
        platform::writeWholeFile(path, std::string(), true, store::kPrivateFileMode);
    }
    store::tightenPrivateFile(path);
}

}  // namespace

Settings::Settings(const QString& organisation, const QString& application, QSettings::Scope scope)
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, scope, organisation, application)) {
    if (scope == QSettings::UserScope) {
        private_ = true;
        makePrivate(settings_->fileName(), false);
    }
}

Settings::Settings(std::unique_ptr<QSettings> settings) : settings_(std::move(settings)) {}

Settings Settings::atPath(const QString& iniPath) {
    return Settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat));
}

Settings::Settings(Settings&&) noexcept = default;
Settings& Settings::operator=(Settings&&) noexcept = default;
Settings::~Settings() = default;

std::uint32_t Settings::readRegDword(const QString& name, std::uint32_t defaultValue) const {
    const QVariant value = settings_->value(name);
    if (!value.isValid()) return defaultValue;
    bool ok = false;
    // Stored as a decimal number; a negative number written by hand keeps its 32 bits.
    const qlonglong number = value.toString().trimmed().toLongLong(&ok);
    if (!ok) return defaultValue;
    return static_cast<std::uint32_t>(number);
}

QString Settings::readRegString(const QString& name, const QString& defaultValue) const {
    const QVariant value = settings_->value(name);
    if (!value.isValid()) return defaultValue;
    QString text = value.toString();
    if (text.isEmpty()) return defaultValue;
    // The registry's string ended at its first zero character.
    const qsizetype zero = text.indexOf(QChar(0));
    if (zero >= 0) text.truncate(zero);
    return text;
}

bool Settings::writeRegDword(const QString& name, std::uint32_t value) {
    settings_->setValue(name, static_cast<qulonglong>(value));
    return flush();
}

bool Settings::writeRegString(const QString& name, const QString& text) {
    settings_->setValue(name, text);
    return flush();
}

bool Settings::contains(const QString& name) const { return settings_->contains(name); }

QString Settings::fileName() const { return settings_->fileName(); }

void Settings::beginBatch() { ++batchDepth_; }

bool Settings::endBatch() {
    if (batchDepth_ > 0) --batchDepth_;
    return flush();
}

bool Settings::flush() {
    if (batchDepth_ > 0) return true;
    if (private_) makePrivate(settings_->fileName(), true);
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

}  // namespace ui
