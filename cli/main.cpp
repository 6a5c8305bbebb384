// strandkeep-cli: the headless front end. It drives the same model, passes and scheduler as
// the windows, so what it stores and logs is what the application stores and logs.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cli/catalogue_lock.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/terminal_text.h"
#include "utility/control_escape.h"

namespace {

// Printed on stdout for --help, and on stderr after an unknown option or command or when no
// command is given. The exit statuses it lists are the kExit constants, plus 128 + signal for a
// stopped run.
const char* const kUsage =
    "Usage: strandkeep-cli [--quiet] COMMAND [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  jobs [--long]        list the jobs: id, name, state, next run (--long: and their locations)\n"
    "  show JOB             print a job with its locations, exclusions and versions kept\n"
    "  add-job              create a job (see add-job --help)\n"
    "  delete-job JOB       delete a job (its log files stay)\n"
    "  run JOB...           run jobs now, in the foreground, at the same time\n"
    "  run --dry-run JOB... show what a run would copy and delete; change nothing\n"
    "  logs JOB             list a job's run logs, newest first: id, date, status level\n"
    "  show-log ID          print a run log\n"
    "  daemon               run the scheduler until SIGINT, SIGTERM or SIGHUP\n"
    "  versions JOB PATH    list the kept versions of a file's backup, newest first\n"
    "  restore JOB PATH...  get files or folders back from the backup (see restore --help)\n"
    "\n"
    "JOB is a job id or its exact name. Exit status: 0 clean, 1 warnings, 2 errors,\n"
    "64 bad usage, 74 the catalogue cannot be opened, read or written, 75 the catalogue\n"
    "is in use by Strandkeep or a daemon; a run stopped by a signal: 128 + its number.\n";

// Every name in kCommands needs an entry here: main looks the help up with at, which throws
// std::out_of_range for a missing key.
const std::map<std::string, std::string> kCommandHelp = {
    {"jobs", "Usage: strandkeep-cli jobs [--long]\nLists every job: id, name, state and next run, one per line, tab-separated.\n"
             "With --long each job is followed by one line per location: a tab, the source, the target\n"
             "(with its structure), \"mirror\" or \"copy\", and \"versions N\", tab-separated.\n"},
    {"show", "Usage: strandkeep-cli show JOB\nPrints the job: its schedule state, scripts, and each location with its\n"
             "target, structure, mirror option, number of file versions kept and exclusions.\n"},
    {"versions", "Usage: strandkeep-cli versions JOB PATH\nLists the kept versions of the backup of the source file PATH, newest first:\n"
                 "id, the version's last-write time (local), size in bytes, tab-separated.\n"},
    {"restore",
     "Usage: strandkeep-cli [--quiet] restore JOB PATH... [--version ID] [--to DIR] [--overwrite]\n"
     "Restores the source files or folders PATH from the job's backup: the current backup, or where\n"
     "the mirror removed it, its newest kept version (for a folder, that of each file it held), or\n"
     "with --version the version ID of one file (see strandkeep-cli versions).\n"
     "Without --to each goes back to its source place; with --to DIR below DIR, at its path\n"
     "relative to its location's source. A file that exists there and differs is not replaced\n"
     "without --overwrite: it is listed and the exit status is 1. The backup is only read.\n"
     "Exit status: 0 all restored, 1 some left alone (listed), 2 errors.\n"},
    {"add-job",
     "Usage: strandkeep-cli add-job --name NAME [--description TEXT]\n"
     "         --source DIR --target DIR [--structure REL] [--remove-targets] [--versions N]\n"
     "         [--exclude PATH]...\n"
     "         [--source DIR --target DIR ...]...\n"
     "         [--start 'YYYY-MM-DD HH:MM'] [SCHEDULE]\n"
     "         [--before FILE] [--after FILE] [--wait SECONDS] [--skip-after-on-error] [--hidden]\n"
     "\n"
     "Each --source starts a new location; the options after it belong to it.\n"
     "--versions N keeps up to N earlier versions of each file of that location (0, the default,\n"
     "keeps none): a replaced or mirrored-away backup is set aside in the hidden folder\n"
     "\".strandkeep-versions\" of its target.\n"
     "SCHEDULE (without it, and without --start, the job runs only when started by hand):\n"
     "  --daily N                    every N days\n"
     "  --every-day                  every day\n"
     "  --weekly N --on DAYS         every N weeks on DAYS (e.g. mon,fri)\n"
     "  --monthly-day D --months M   day D of every M months\n"
     "  --monthly-nth S --kind T --months M\n"
     "                               the S-th T of every M months\n"
     "  --yearly-day D --month MONTH every year on MONTH D\n"
     "  --yearly-nth S --kind T --month MONTH\n"
     "                               every year on the S-th T of MONTH\n"
     "S: first, second, third, fourth, last. T: day, weekday, weekend-day, sunday ... saturday.\n"
     "MONTH: 1 to 12 or a month name. --start alone makes a one-time job; the default start is\n"
     "tomorrow at 08:00. Prints the new job's id.\n"},
    {"delete-job", "Usage: strandkeep-cli delete-job JOB\nDeletes the job and its log rows; its run log files stay.\n"},
    {"run", "Usage: strandkeep-cli [--quiet] run [--dry-run] [--allow-deletions] JOB...\n"
            "Runs the jobs now, each on its own thread, and waits for them.\n"
            "The exit status is the worst status level of the runs. SIGINT, SIGTERM or SIGHUP stop the\n"
            "runs at their next step (their logs are written); the exit status is then 128 + the signal.\n"
            "\n"
            "--dry-run          walk as a run would and print what it would copy (new or changed, with\n"
            "                   sizes) and delete, then totals; nothing is written: no target, run log,\n"
            "                   log row, schedule or job state changes, and no script is started. The\n"
            "                   exit status is what the run's would be for the problems it can see.\n"
            "--allow-deletions  let this run's mirror delete more than half of a location's backed-up\n"
            "                   items (at least 50), which a run otherwise holds back with a warning.\n"},
    {"logs", "Usage: strandkeep-cli logs JOB\nLists the job's run logs, newest first: id, date, status level.\n"},
    {"show-log", "Usage: strandkeep-cli show-log ID\nPrints the run log with that id.\n"},
    {"daemon", "Usage: strandkeep-cli daemon\nRuns the scheduler in the foreground until SIGINT, SIGTERM or SIGHUP,\n"
               "then stops the running jobs cleanly (their logs are written) and exits with 0.\n"},
};

using Command = int (*)(cli::Arguments&, const cli::CommonOptions&);
// Every command shares one signature: it gets the words after its name, with --quiet and -q
// removed, plus the common options, and its return value becomes the exit status.
const std::map<std::string, Command> kCommands = {
    {"jobs", cli::jobsCommand},     {"add-job", cli::addJobCommand}, {"delete-job", cli::deleteJobCommand},
    {"run", cli::runCommand},       {"logs", cli::logsCommand},      {"show-log", cli::showLogCommand},
    {"daemon", cli::daemonCommand}, {"show", cli::showCommand},      {"versions", cli::versionsCommand},
    {"restore", cli::restoreCommand},
};

}  // namespace

int main(int argc, char** argv) {
    // argv[0], the program's own name, is left out.
    std::vector<std::string> words(argv + 1, argv + argc);
    cli::CommonOptions common;
    std::size_t i = 0;
    // Leading words that start with '-' are global options, and the first other word is the
    // command name. Any other dash word before it, even a lone "-", is a usage error.
    for (; i < words.size() && words[i].rfind("-", 0) == 0; ++i) {
        // --help among the leading options prints the general usage on stdout and exits 0 before
        // any command is looked up.
        if (words[i] == "--help" || words[i] == "-h") {
            std::fputs(kUsage, stdout);
            return cli::kExitClean;
        }
        if (words[i] == "--quiet" || words[i] == "-q") {
            common.quiet = true;
            continue;
        }
        // The unknown option is escaped before printing, since it comes straight from the command
        // line.
        std::fprintf(stderr, "strandkeep-cli: unknown option %s\n%s", cli::escapeControls(words[i]).c_str(), kUsage);
        return cli::kExitUsage;
    }
    // Options with no command exit 64, with the usage text on stderr.
    if (i == words.size()) {
        std::fputs(kUsage, stderr);
        return cli::kExitUsage;
    }
    const std::string name = words[i];
    // Command names are matched exactly; an abbreviation is an unknown command.
    const auto command = kCommands.find(name);
    if (command == kCommands.end()) {
        std::fprintf(stderr, "strandkeep-cli: unknown command %s\n%s", cli::escapeControls(name).c_str(), kUsage);
        return cli::kExitUsage;
    }
    std::vector<std::string> rest(words.begin() + static_cast<long>(i) + 1, words.end());
    // --help or -h anywhere after the command wins over everything else, even where it would be an
    // option's value: "add-job --name --help" prints the add-job help and exits 0.
    for (const auto& word : rest) {
        if (word == "--help" || word == "-h") {
            std::fputs(kCommandHelp.at(name).c_str(), stdout);
            return cli::kExitClean;
        }
    }
    std::vector<std::string> remaining;
    // --quiet and -q are taken out wherever they stand after the command, so neither can reach a
    // command as an argument or a value. In "add-job --name -q x" quiet is set and the name is x.
    for (auto& word : rest) {
        if (word == "--quiet" || word == "-q") common.quiet = true;
        else remaining.push_back(word);
    }
    try {
        // Arguments hands out the filtered words one at a time; each command decides which of them
        // are options.
        cli::Arguments args(remaining);
        // Before any command reads or writes the catalogue, the lock file or a run log.
        cli::preparePrivateData();
        // Each command either returns its exit status or throws a Failure, and both paths end in
        // main's return.
        return command->second(args, common);
    } catch (const cli::Failure& failure) {
        // Messages may carry paths and names from the environment or the catalogue: none may
        // drive the terminal (names escaped already keep their backslashes).
        std::fprintf(stderr, "strandkeep-cli: %s\n",
                     utility::escapeControls(failure.message, utility::Backslash::Kept).c_str());
        // Only usage failures add the pointer to the command's help. name matched kCommands, so it
        // is one of the fixed command names.
        if (failure.code == cli::kExitUsage) std::fprintf(stderr, "See: strandkeep-cli %s --help\n", name.c_str());
        // The Failure's code becomes the process exit status: 64 usage, 74 catalogue, 75 in use, 2
        // general error.
        return failure.code;
    }
}
