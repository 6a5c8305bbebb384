#pragma once

#include <QSettings>
#include <QString>

#include <cstdint>
#include <memory>

namespace ui {

// The per-user settings that stand where the Windows program kept its registry key
// "Software\Quenlow\Strandkeep": an INI file in the user's configuration folder
// ($XDG_CONFIG_HOME/Quenlow/Strandkeep.ini). Value names are kept as the registry had them
// ("Option_ShowToolbar", "Form1 Width"), so every value sits directly in the file's general
// section.
class Settings {
public:
    // The user's own file of the organisation and application given.
    explicit Settings(const QString& organisation = QStringLiteral("Quenlow"),
                      const QString& application = QStringLiteral("Strandkeep"),
                      QSettings::Scope scope = QSettings::UserScope);
    // An explicit file (a test, or a file another program keeps).
    static Settings atPath(const QString& iniPath);

    Settings(Settings&&) noexcept;
    Settings& operator=(Settings&&) noexcept;
    ~Settings();

    // The stored 32-bit value, or the default when the value is absent or is not a number.
    // The value's type is not otherwise checked: text holding digits is read as the number.
    std::uint32_t readRegDword(const QString& name, std::uint32_t defaultValue) const;
    // The stored text, or the default when the value is absent or empty.
    QString readRegString(const QString& name, const QString& defaultValue) const;

    // Write and flush one value; false when the file cannot be written (a folder that cannot
    // be created, a read-only file). Nothing is reported to the user.
    bool writeRegDword(const QString& name, std::uint32_t value);
    bool writeRegString(const QString& name, const QString& text);

    // Several writes flushed once: between beginBatch and endBatch a write only records its
    // value (and returns true); endBatch writes the file and says whether that worked.
    void beginBatch();
    bool endBatch();

    bool contains(const QString& name) const;
    QString fileName() const;

private:
    explicit Settings(std::unique_ptr<QSettings> settings);
    bool flush();

    std::unique_ptr<QSettings> settings_;
    int batchDepth_ = 0;
    bool private_ = false;  // the user's own file: kept readable by its owner only
};

}  // namespace ui
