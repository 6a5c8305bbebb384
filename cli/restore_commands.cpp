/*
 * Implements the versions and restore commands. Both turn relative paths into absolute ones
 * against the current folder before the engine sees them. `versions` lists the stored versions of
 * one file with their time and size. `restore` parses its words, plans the restore, and installs
 * stop-signal handlers that only set a flag. It then executes the plan with a progress object that
 * reports that flag as a cancel request. Finally it prints the report and maps the worst status to
 * an exit code.
 */
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>

#include "cli/catalogue_lock.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/terminal_text.h"
#include "engine/model.h"
#include "engine/restore.h"

namespace cli {

namespace {

// Written by the signal handler and polled by the engine through `cancelRequested`.
std::atomic<bool> interrupted{false};

void noteInterrupt(int) { interrupted = true; }

// A relative path names a place below the folder the command was started in.
std::string absolutePath(const std::string& text) {
    // An empty text comes back unchanged, so `--to` with an empty value still reaches its own
    // check below. A relative path is joined to the current folder: for example, "docs/a.txt"
    // started in "/home/x" becomes "/home/x/docs/a.txt".
    if (text.empty() || text.front() == '/') return text;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) throw Failure{kExitError, "cannot read the current folder"};
    return std::string(cwd) + "/" + text;
}

// Ctrl+C ends the restore between two chunks: the file being restored is not left half-written
// under its name, and its temporary file is removed.
struct InterruptibleProgress : engine::RestoreProgress {
    // The progress figures are ignored; only cancellation matters here.
    void progress(const std::string&, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t) override {}
    bool cancelRequested() override { return interrupted.load(); }
};

}  // namespace

int versionsCommand(Arguments& args, const CommonOptions&) {
    if (args.done()) throw Failure{kExitUsage, "versions needs a job id or name and a path"};
    const std::string key = args.take();
    if (args.done()) throw Failure{kExitUsage, "versions needs the source path of a file"};
    const std::string path = absolutePath(args.take());
    noMoreOptions(args, "versions");
    engine::Model model;
    loadCatalogue(model);
    JOB_t& job = findJob(model, key);
    std::vector<engine::VersionInfo> versions;
    // `false` means the path lies under none of the job's source folders, which is reported as a
    // usage error.
    if (!engine::ListVersions(model.LocationPlaces(job), path, versions))
        throw Failure{kExitUsage, escapeControls(path) + " lies inside no source folder of \"" + escapeControls(job.NAME) + "\""};
    // One tab-separated line per version: id, local time, size in bytes.
    for (const engine::VersionInfo& version : versions)
        std::printf("%s\t%s\t%llu\n", version.Id.c_str(),
                    model.Utility().formatTime(version.LastWriteSeconds, "%Y-%m-%d %H:%M:%S").c_str(),
                    static_cast<unsigned long long>(version.Size));
    return kExitClean;
}

int restoreCommand(Arguments& args, const CommonOptions& common) {
    std::string key;
    engine::RestoreRequest request;
    bool overwrite = false;
    while (!args.done()) {
        const std::string word = args.peek();
        if (word.rfind("--", 0) == 0) {
            const std::string option = args.takeOption();
            if (option == "--version") {
                request.VersionId = args.value(option);
                if (!engine::IsVersionId(request.VersionId))
                    throw Failure{kExitUsage, "--version takes an id as strandkeep-cli versions lists it, not \"" +
                                                  escapeControls(request.VersionId) + "\""};
            } else if (option == "--to") {
                request.ToFolder = absolutePath(args.value(option));
                if (request.ToFolder.empty()) throw Failure{kExitUsage, "--to needs a folder"};
            } else if (option == "--overwrite") {
                overwrite = true;
            } else {
                throw Failure{kExitUsage, "unknown option for restore: " + option};
            }
        } else if (key.empty()) {
            key = args.take();
        } else {
            request.Paths.push_back(absolutePath(args.take()));
        }
    }
    if (key.empty() || request.Paths.empty()) throw Failure{kExitUsage, "restore needs a job id or name and at least one path"};
    // A version id belongs to one file, so it cannot be applied to several paths.
    if (!request.VersionId.empty() && request.Paths.size() != 1)
        throw Failure{kExitUsage, "--version goes with exactly one file path"};

    engine::Model model;
    loadCatalogue(model);
    JOB_t& job = findJob(model, key);
    // Handlers are installed only after planning, so a signal while loading or planning still ends
    // the process the default way.
    const engine::RestorePlan plan = engine::PlanRestore(model.LocationPlaces(job), request);

    struct sigaction action {};
    action.sa_handler = noteInterrupt;
    sigemptyset(&action.sa_mask);
    // SIGINT, SIGTERM and SIGHUP all just set the flag.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
    InterruptibleProgress progress;
    const engine::RestoreReport report = engine::ExecuteRestore(plan, overwrite, &progress);
    for (const std::string& line : report.Lines) {
        // Error and warning lines are printed even with the quiet option.
        const bool problem = line.rfind("ERROR: ", 0) == 0 || line.rfind("WARNING: ", 0) == 0;
        const std::string restored = "Restored:\t";
        const std::string shown =
            line.rfind(restored, 0) == 0 ? restored + escapeControls(line.substr(restored.size())) : escapeControls(line);
        if (problem || !common.quiet) std::printf("%s\n", shown.c_str());
    }
    if (!common.quiet) {
        std::printf("Restored %llu files, %s", static_cast<unsigned long long>(report.FilesRestored),
                    model.Utility().sizeText(report.BytesRestored).c_str());
        if (report.NotReplaced)
            std::printf("; %llu not replaced (they exist and differ: add --overwrite to replace them)",
                        static_cast<unsigned long long>(report.NotReplaced));
        std::printf("\n");
    }
    // A status level of 2 or more gives the error code, 1 the warning code, and 0 the clean code.
    return report.StatusLevel >= 2 ? kExitError : report.StatusLevel == 1 ? kExitWarning : kExitClean;
}

}  // namespace cli
