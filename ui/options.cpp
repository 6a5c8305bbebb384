/*
 * Reads and writes the main window's view options through Settings under their registry-style
 * value names, and converts stored column-width lists to and from text. loadOptions fills every
 * field from its stored value or its default, and it rejects a pane height outside 50 to 100000.
 * saveOptions writes the fields inside one batch, so the file is synced once at endBatch, and it
 * leaves the column lists untouched when they are empty. A failed write makes the result false
 * without stopping the writes after it.
 */
#include "ui/options.h"

#include <QStringList>

#include "ui/settings.h"

namespace ui {

namespace {
constexpr std::uint32_t kDefaultSizer = 130;
constexpr std::uint32_t kSmallestSizer = 50;
// No screen is this tall; a larger value in an edited settings file would only overflow the
// sums the window makes with it.
constexpr std::uint32_t kLargestSizer = 100000;
}  // namespace

void loadOptions(const Settings& settings, Options& options) {
    std::uint32_t sizer = settings.readRegDword(QStringLiteral("Option_SizerLeftPane"), kDefaultSizer);
    // The value is compared as unsigned, so a hand-written -1 reads back as 4294967295 and falls
    // to 130, as 20 or 200000 would.
    if (sizer < kSmallestSizer || sizer > kLargestSizer) sizer = kDefaultSizer;
    options.SizerLeftPane = static_cast<std::int32_t>(sizer);
    options.SortColumn = settings.readRegString(QStringLiteral("Option_SortColumn"), QStringLiteral("Type"));
    options.SortDirection = static_cast<std::int32_t>(settings.readRegDword(QStringLiteral("Option_SortDirection"), 2));
    options.ShowToolbar = static_cast<std::int32_t>(settings.readRegDword(QStringLiteral("Option_ShowToolbar"), 1));
    options.ShowStatusbar = static_cast<std::int32_t>(settings.readRegDword(QStringLiteral("Option_ShowStatusbar"), 1));
    options.FullRowSelect = static_cast<std::int32_t>(settings.readRegDword(QStringLiteral("Option_FullRowSelect"), 1));
    options.JobColumns = settings.readRegString(QStringLiteral("Option_JobColumns"), QString());
    options.LogColumns = settings.readRegString(QStringLiteral("Option_LogColumns"), QString());
}

QList<int> columnWidths(const QString& stored) {
    QList<int> widths;
    // SkipEmptyParts drops doubled commas, so "200,,120" reads as 200 and 120, but one unusable
    // part such as "x" or "0" empties the whole list.
    for (const QString& part : stored.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int width = part.trimmed().toInt(&ok);
        // A width nobody could see or a runaway value from an edited file is not applied.
        if (!ok || width <= 0 || width > 10000) return {};
        widths.append(width);
    }
    return widths;
}

QString columnWidthsText(const QList<int>& widths) {
    QStringList parts;
    for (const int width : widths) parts << QString::number(width);
    return parts.join(QLatin1Char(','));
}

bool saveOptions(Settings& settings, const Options& options) {
    settings.beginBatch();
    bool ok = settings.writeRegDword(QStringLiteral("Option_SizerLeftPane"), static_cast<std::uint32_t>(options.SizerLeftPane));
    // Putting && ok after the write keeps every later write running even once ok is false.
    ok = settings.writeRegString(QStringLiteral("Option_SortColumn"), options.SortColumn) && ok;
    ok = settings.writeRegDword(QStringLiteral("Option_SortDirection"), static_cast<std::uint32_t>(options.SortDirection)) && ok;
    ok = settings.writeRegDword(QStringLiteral("Option_ShowToolbar"), static_cast<std::uint32_t>(options.ShowToolbar)) && ok;
    ok = settings.writeRegDword(QStringLiteral("Option_ShowStatusbar"), static_cast<std::uint32_t>(options.ShowStatusbar)) && ok;
    ok = settings.writeRegDword(QStringLiteral("Option_FullRowSelect"), static_cast<std::uint32_t>(options.FullRowSelect)) && ok;
    if (!options.JobColumns.isEmpty()) ok = settings.writeRegString(QStringLiteral("Option_JobColumns"), options.JobColumns) && ok;
    if (!options.LogColumns.isEmpty()) ok = settings.writeRegString(QStringLiteral("Option_LogColumns"), options.LogColumns) && ok;
    // endBatch is called even after failed writes, so the batch depth returns to where it was
    // before beginBatch.
    return settings.endBatch() && ok;
}

}  // namespace ui
