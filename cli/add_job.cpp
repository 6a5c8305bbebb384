/*
 * Turns the add-job command line into a new job and saves it. Options are read in order: each
 * --source opens a new location that the location options after it fill, while schedule options
 * fill a scheduler::ScheduleForm. Locations, name, schedule and mirror targets are all checked
 * before the catalogue is touched. Only then is the catalogue lock taken, the catalogue loaded,
 * the name compared with existing jobs and the job saved. Its AID is printed on stdout, and every
 * refusal is thrown as a Failure.
 */
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "cli/catalogue_lock.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/terminal_text.h"
#include "engine/location_guard.h"
#include "engine/mirror_target_check.h"
#include "engine/model.h"
#include "scheduler/recurrence.h"

namespace cli {

namespace {

// Lower-cases the text and returns the index of the first name equal to it, or of the first name
// longer than three letters that begins with it when it is exactly three letters; failing that, a
// number minus base. With kWeekDays "Mon" gives 1; with kMonths and base 1, "3" gives 2 and "13"
// is out of range. Anything else is a usage failure listing every choice.
int indexIn(const std::vector<std::string>& names, const std::string& option, std::string text, int base = 0) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == text || (names[i].size() > 3 && names[i].substr(0, 3) == text)) return static_cast<int>(i);
    if (utility::sharedUtility().isNumber(text)) {
        const long long n = utility::sharedUtility().textToInt64(text) - base;
        if (n >= 0 && n < static_cast<long long>(names.size())) return static_cast<int>(n);
    }
    std::string choices;
    for (const auto& n : names) choices += (choices.empty() ? "" : ", ") + n;
    throw Failure{kExitUsage, option + " takes one of: " + choices + " (not \"" + text + "\")"};
}

// The position of a word in these lists is the number handed to the schedule form, so reordering a
// list changes the values a schedule receives.
const std::vector<std::string> kOccurrences = {"first", "second", "third", "fourth", "last"};
const std::vector<std::string> kDayKinds = {"day",     "weekday",   "weekend-day", "sunday",  "monday",
                                            "tuesday", "wednesday", "thursday",    "friday", "saturday"};
const std::vector<std::string> kMonths = {"january", "february", "march",     "april",   "may",      "june",
                                          "july",    "august",   "september", "october", "november", "december"};
const std::vector<std::string> kWeekDays = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};

// Paths are stored absolute: a daemon started elsewhere must find the same folders.
std::string absolute(const std::string& option, const std::string& text) {
    const std::string trimmed = utility::sharedUtility().trimText(text);
    if (trimmed.empty()) throw Failure{kExitUsage, option + " needs a folder"};
    // A path starting with '/' is returned as it is; a relative one is put after the current
    // folder, so "data" given in "/home/u" becomes "/home/u/data", with no ".." resolved.
    if (trimmed.front() == '/') return trimmed;
    char cwd[PATH_MAX];
    // getcwd fails when the current folder's path no longer exists or does not fit in PATH_MAX;
    // the command then ends with the general error code.
    if (!::getcwd(cwd, sizeof cwd)) throw Failure{kExitError, "cannot read the current folder"};
    return std::string(cwd) + "/" + trimmed;
}

std::int64_t parseStart(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    char extra = 0;
    // Exactly five fields must convert: the trailing %c catches anything after the minutes, even a
    // space, and makes the count six. Only month, day, hour and minute are range-checked here.
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d%c", &y, &mo, &d, &h, &mi, &extra) != 5 || mo < 1 || mo > 12 ||
        d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59)
        throw Failure{kExitUsage, "--start takes 'YYYY-MM-DD HH:MM', not \"" + text + "\""};
    // Daylight saving is decided for the date itself, as the job editor's date picker does.
    std::tm fields{};
    fields.tm_year = y - 1900;
    fields.tm_mon = mo - 1;
    fields.tm_mday = d;
    fields.tm_hour = h;
    fields.tm_min = mi;
    fields.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&fields));
}

}  // namespace

int addJobCommand(Arguments& args, const CommonOptions& common) {
    auto job = std::make_unique<JOB_t>();
    job->SCRIPT_WAIT_TIME = 30;
    scheduler::ScheduleForm form;
    bool haveStart = false;
    std::int64_t start = 0;
    LOCATION_t* location = nullptr;
    // Location options apply to the location of the most recent --source. Before any --source they
    // are refused.
    const auto needLocation = [&](const std::string& option) {
        if (!location) throw Failure{kExitUsage, option + " belongs to a location: give --source first"};
        return location;
    };
    // A schedule option may repeat its own kind but not mix with another. --monthly-day then
    // --monthly-nth both use 3 and are accepted, with the later one setting monthlyByDay; --daily
    // then --weekly is refused.
    const auto setInterval = [&](int interval, const std::string& option) {
        if (form.interval != 0 && form.interval != interval)
            throw Failure{kExitUsage, option + " cannot be combined with another schedule"};
        form.interval = interval;
    };

    while (!args.done()) {
        const std::string option = args.takeOption();
        if (option == "--name") job->NAME = args.value(option);
        else if (option == "--description") job->DESCRIPTION = args.value(option);
        else if (option == "--source") {
            // job->Locations owns the location. The raw pointer kept in location stays valid,
            // because moving the unique_ptr into the vector does not move the object.
            auto l = std::make_unique<LOCATION_t>();
            l->Job = job.get();
            l->SOURCE = utility::sharedUtility().ensureTrailingSeparator(absolute(option, args.value(option)));
            location = l.get();
            job->Locations.push_back(std::move(l));
        } else if (option == "--target") {
            needLocation(option)->TARGET = utility::sharedUtility().ensureTrailingSeparator(absolute(option, args.value(option)));
        } else if (option == "--structure") {
            // The structure is trimmed, given a trailing separator and stripped of leading ones,
            // so it is always relative to the target. It is tested for ".." before the check for a
            // --source.
            const std::string structure = utility::sharedUtility().stripLeadingSeparators(
                utility::sharedUtility().ensureTrailingSeparator(utility::sharedUtility().trimText(args.value(option))));
            if (engine::StructureLeavesTarget(structure))
                throw Failure{kExitUsage, "--structure may not contain \"..\": it would lead out of the target folder"};
            needLocation(option)->TARGET_STRUCTURE = structure;
        } else if (option == "--remove-targets") {
            needLocation(option)->REMOVE_TARGETS = true;
        } else if (option == "--versions") {
            // The location editor's box takes five digits.
            needLocation(option)->FILE_VERSIONS =
                static_cast<std::int32_t>(std::min<long long>(wholeNumber(option, args.value(option)), 99999));
        } else if (option == "--exclude") {
            auto e = std::make_unique<EXCLUSION_t>();
            LOCATION_t* owner = needLocation(option);
            e->Location = owner;
            e->VALUE = absolute(option, args.value(option));
            owner->Exclusions.push_back(std::move(e));
        } else if (option == "--before") {
            job->SCRIPT_BEFORE = absolute(option, args.value(option));
            job->SCRIPTING = true;
        } else if (option == "--after") {
            job->SCRIPT_AFTER = absolute(option, args.value(option));
            job->SCRIPTING = true;
        } else if (option == "--wait") {
            // Clamping before the cast keeps a very large number from wrapping into a negative
            // wait.
            job->SCRIPT_WAIT_TIME = static_cast<std::int32_t>(std::min<long long>(wholeNumber(option, args.value(option)), INT_MAX));
        } else if (option == "--skip-after-on-error") job->SCRIPT_RUNON_ERROR = true;
        else if (option == "--hidden") job->SCRIPT_RUN_HIDDEN = true;
        else if (option == "--start") {
            start = parseStart(args.value(option));
            haveStart = true;
        } else if (option == "--daily") {
            setInterval(1, option);
            form.dailyDays = args.value(option);
        } else if (option == "--every-day") {
            setInterval(1, option);
            form.dailyEveryDay = true;
        } else if (option == "--weekly") {
            setInterval(2, option);
            form.weeklyWeeks = args.value(option);
        } else if (option == "--on") {
            std::string days = args.value(option);
            std::size_t pos = 0;
            // Splits at commas. Because pos may reach the size, a trailing comma yields one more
            // empty piece, which also goes to indexIn. "mon,fri" sets indexes 1 and 5; after
            // "fri", pos becomes 8, past the size 7, and the loop ends.
            while (pos <= days.size()) {
                const std::size_t comma = std::min(days.find(',', pos), days.size());
                // Days only accumulate: a repeated --on adds days and none clears one, and --on
                // never calls setInterval.
                form.weekDays[static_cast<std::size_t>(indexIn(kWeekDays, option, days.substr(pos, comma - pos)))] = true;
                pos = comma + 1;
            }
        } else if (option == "--monthly-day") {
            setInterval(3, option);
            form.monthlyByDay = true;
            form.monthlyDay = args.value(option);
        } else if (option == "--monthly-nth") {
            setInterval(3, option);
            form.monthlyByDay = false;
            form.monthlyOccurrence = indexIn(kOccurrences, option, args.value(option));
        } else if (option == "--months") {
            const std::string months = args.value(option);
            // One --months value fills both month fields of the form alike, whichever monthly
            // option it goes with and in whichever order.
            form.monthlyMonths = months;
            form.monthlyMonths2 = months;
        } else if (option == "--kind") {
            // --kind likewise fills the monthly and the yearly day kind with one index; "weekday"
            // gives 1.
            const int kind = indexIn(kDayKinds, option, args.value(option));
            form.monthlyDayKind = kind;
            form.yearlyDayKind = kind;
        } else if (option == "--yearly-day") {
            setInterval(4, option);
            form.yearlyByDay = true;
            form.yearlyDay = args.value(option);
        } else if (option == "--yearly-nth") {
            setInterval(4, option);
            form.yearlyByDay = false;
            form.yearlyOccurrence = indexIn(kOccurrences, option, args.value(option));
        } else if (option == "--month") {
            const int month = indexIn(kMonths, option, args.value(option), 1);
            form.yearlyMonth = month;
            form.yearlyMonth2 = month;
        } else {
            throw Failure{kExitUsage, "unknown option for add-job: " + option};
        }
    }

    if (job->Locations.empty()) throw Failure{kExitUsage, "a job needs at least one --source and --target"};
    for (const auto& l : job->Locations)
        if (l->TARGET.empty()) throw Failure{kExitUsage, "the location of " + l->SOURCE + " has no --target"};

    // A line break or an escape sequence in a name would break the run log's layout and the
    // job listings, and reach terminals.
    for (const char c : job->NAME)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            throw Failure{kExitUsage, "a job name must not contain control characters (line breaks, tabs, escapes)"};
    form.jobName = job->NAME;
    const scheduler::ScheduleCheck check = scheduler::ValidateSchedule(form);
    if (!check.ok) throw Failure{kExitUsage, check.message};
    // The short-month warning does not stop the job from being added; --quiet hides it.
    if (check.shortMonthWarning && !common.quiet) std::fprintf(stderr, "%s\n", scheduler::kShortMonthWarning);
    job->NAME = utility::sharedUtility().trimText(job->NAME);

    // As the job editor: a job without a schedule starts tomorrow at 08:00 and runs only when
    // started by hand.
    if (!haveStart) {
        const utility::QUTILITY& u = utility::sharedUtility();
        // One day is added to the current time, the calendar date of that instant is taken, and
        // 08:00 on that date becomes the start.
        start = u.timeFromCalendar(u.dateOf(u.now() + 86400), 8, 0);
    }
    // Only a job with neither --start nor a schedule is disabled. --start alone leaves interval 0,
    // which makes an enabled one-time job.
    job->DISABLED = !haveStart && form.interval == 0;
    job->RECURRENCE_PATTERN = form.interval;
    job->RECURRENCE_BLOCK = scheduler::EncodeRecurrence(form, form.interval);
    job->TIME_SCHEDULED = start;
    job->TIME_SCHEDULED_NEXT = start;

    // The same checks as the location editor: a mirror must never be aimed at a folder whose
    // other contents it would wipe, and what it would delete at once is said before.
    const char* home = std::getenv("HOME");
    for (const auto& l : job->Locations) {
        const engine::MirrorTargetCheck mirror = engine::CheckMirrorTarget(*l, home ? home : "");
        // A refusal stops the command before the lock is taken, so nothing has been written yet.
        if (!mirror.refusal.empty()) throw Failure{kExitUsage, mirror.refusal + " (" + escapeControls(l->TARGET + l->TARGET_STRUCTURE) + ")"};
        if (mirror.extraCount != 0 && !common.quiet)
            std::fprintf(stderr, "strandkeep-cli: warning: %s\n", escapeControls(engine::ExtraItemsWarning(*l, mirror)).c_str());
    }

    // The lock object stays in scope until the function returns, which covers the load, the name
    // check and the save.
    platform::UserLock lock;
    takeCatalogueLock(lock);
    engine::Model model;
    loadCatalogue(model);
    // Two jobs of one name could be told apart neither in the lists nor by this command.
    if (model.NameInUse(job->NAME, 0))
        throw Failure{kExitUsage, "a job named \"" + escapeControls(job->NAME) + "\" exists already; choose another name"};
    // AddJob takes the job over and leaves job empty. From here on the job is reached only through
    // added.
    JOB_t* added = model.AddJob(std::move(job));
    if (!model.SaveJob(*added))
        throw Failure{kExitCatalogue, "the catalogue " + model.Store().DatabasePath + " refused the job: " +
                                          model.Store().LastError};
    std::printf("%lld\n", static_cast<long long>(added->AID));
    return kExitClean;
}

}  // namespace cli
