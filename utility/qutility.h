#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace utility {

// The helper object every layer holds by value: paths and folders, scripts, texts, numbers
// and times. Texts are UTF-8; file names are byte strings passed to the system unchanged.
// No operation throws; each reports failure through its result as stated.
class QUTILITY {
public:
    QUTILITY();

    // --- environment --------------------------------------------------------------------
    // Replaces %NAME% references by the variables' values. A reference to a variable that is
    // not set stays as written; the text is returned unchanged when it holds no reference.
    std::string expandEnvironment(const std::string& text) const;

    // --- paths and folders ----------------------------------------------------------------
    // True when an entry (folder or file) of that name exists; one trailing separator is
    // dropped first, so "/" itself is looked up as "" and not found.
    bool directoryExists(const std::string& path) const;
    // True when an entry exists under the path exactly as given.
    bool pathExists(const std::string& path) const;
    // Creates every missing folder of the path; with isFile the last component is a file
    // name and is left out. True when the folder exists afterwards.
    bool createFolderPath(const std::string& path, bool isFile) const;
    // Removes everything inside the folder and then the folder, never following a link.
    // There is no recycle bin to move items to, so "permanently" changes nothing. The result
    // is whether the folder itself was removed.
    bool removeFolder(const std::string& path, bool permanently) const;
    // The running program's path; with folderOnly its folder with a trailing separator.
    std::string getModulePath(bool folderOnly) const;
    std::string ensureTrailingSeparator(const std::string& path) const;
    // Removes up to two leading separators.
    std::string stripLeadingSeparators(const std::string& path) const;
    // Removes the suffix once, when the text ends with it.
    std::string removeSuffix(const std::string& text, const std::string& suffix) const;
    // The last component after one trailing separator is dropped; the path itself when
    // that component is empty.
    std::string folderName(const std::string& path) const;
    // ".ext" from the last dot; empty for names shorter than 3 characters or without a dot.
    std::string fileExtension(const std::string& name) const;
    // Creates the file's folder, then creates or truncates the file and writes the data.
    bool writeTextFile(const std::string& path, const std::string& data) const;

    // --- scripts --------------------------------------------------------------------------
    // Starts the script file as a program in its own folder and judges it: false when the file
    // does not exist or cannot be started, or when waitSeconds > 0 and it did not end with
    // exit code 0 within that time. showWindow has no effect: scripts get no window or
    // terminal here either way.
    bool runScript(const std::string& path, int waitSeconds, bool showWindow) const;
    enum class ScriptOutcome { Succeeded, Failed, CutShort, CutShortKilled };
    // runScript whose wait ends early once stopWaiting answers true (asked several times a
    // second): the script is then ended (SIGTERM to its process group, SIGKILL 5 s later if it
    // is still running). CutShort when it ended once asked, CutShortKilled when it had to be
    // killed; neither is a judgement of the script.
    ScriptOutcome runScriptUntil(const std::string& path, int waitSeconds, bool showWindow,
                                 const std::function<bool()>& stopWaiting) const;

    // --- operating system -------------------------------------------------------------------
    // Always 0: no Windows version applies; themed drawing is left to the widget style.
    std::uint32_t getOSVersion() const { return 0; }

    // --- numbers and flags ---------------------------------------------------------------
    std::string u64ToText(std::uint64_t value) const;
    std::int64_t textToInt64(const std::string& text) const;
    bool isNumber(const std::string& text) const;
    bool textToBool(const std::string& text) const;
    std::string boolToText(bool value) const;
    std::string groupDigits(const std::string& digits) const;
    std::string sizeText(std::uint64_t bytes) const;
    std::string elapsedText(std::int64_t start, std::int64_t end) const;

    // --- trimming, case and replacement --------------------------------------------------
    std::string trimText(const std::string& text) const;
    // Maps a-z to A-Z in place and leaves every other byte alone.
    std::string& toUpper(std::string& text) const;
    std::string toUpperCopy(const std::string& text) const;
    std::string replaceAll(const std::string& text, const std::string& search,
                           const std::string& replacement) const;
    // Field n (from 1) of the text cut at any of the delimiter characters, or
    // "error_getFields()" when there is no such field.
    std::string getFields(const std::string& text, const std::string& delimiters, std::size_t n) const;

    // --- time -------------------------------------------------------------------------------
    std::int64_t now() const;
    std::string nowText() const;
    // Local time formatted in the "C" locale (English day names, AM/PM); empty when the time
    // cannot be converted.
    std::string formatTime(std::int64_t time, const std::string& format) const;
    int yearOf(std::int64_t time) const;
    int monthOf(std::int64_t time) const;
    int dayOf(std::int64_t time) const;
    // Days since 1899-12-30, the date-picker representation.
    double dateOf(std::int64_t time) const;
    // The local time of a date-picker date (days since 1899-12-30) at hour and minute,
    // seconds 0, daylight saving decided for that date.
    std::int64_t timeFromCalendar(double date, int hour, int minute) const;
    // "year,month,day,hour,minute" with "*" for "as now"; seconds 0.
    std::int64_t timeFromFields(const std::string& text) const;
};

// A shared instance for code that holds no QUTILITY of its own. Every operation is const and
// keeps no state, so the instance may be used from any thread.
const QUTILITY& sharedUtility();

// The date and time format of lists and run logs.
inline constexpr const char* kListTimeFormat = "%a %m/%d/%Y %I:%M %p";

}  // namespace utility
