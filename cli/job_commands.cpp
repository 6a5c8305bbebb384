/*
 * Holds the commands that read and delete jobs. jobs, show, logs and show-log only load the
 * catalogue, while delete-job takes the catalogue lock first. findJob resolves a job id or name
 * for them, and noMoreOptions refuses leftover words. Names, paths and descriptions pass through
 * escapeControls before they are printed, and listings are tab-separated lines.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "cli/catalogue_lock.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/terminal_text.h"
#include "engine/model.h"
#include "store/catalogue_path.h"
#include "utility/control_escape.h"

namespace cli {

void noMoreOptions(Arguments& args, const std::string& command) {
    if (!args.done()) throw Failure{kExitUsage, "unexpected argument for " + command + ": " + args.peek()};
}

// A numeric key is first matched against every job's AID. Only when no id matches is it compared
// with names exactly, so a job named "12" is found by its name only if no job has the id 12. A
// name held by two or more jobs is refused.
JOB_t& findJob(engine::Model& model, const std::string& key) {
    const utility::QUTILITY& u = utility::sharedUtility();
    const bool isId = u.isNumber(key);
    // The loop ends at the first null that JobAt returns.
    for (std::size_t i = 0; JOB_t* job = model.JobAt(i); ++i)
        if (isId && job->AID == u.textToInt64(key)) return *job;
    JOB_t* named = nullptr;
    int count = 0;
    for (std::size_t i = 0; JOB_t* job = model.JobAt(i); ++i) {
        if (job->NAME != key) continue;
        named = job;
        ++count;
    }
    // Two jobs of one name: picking either could run or delete the wrong one.
    if (count > 1)
        throw Failure{kExitUsage, std::to_string(count) + " jobs are named \"" + escapeControls(key) +
                                      "\"; give the job's id instead (see strandkeep-cli jobs)"};
    if (named) return *named;
    throw Failure{kExitUsage, "no job with the id or name \"" + escapeControls(key) + "\""};
}


namespace {

// Takes exactly one word, whatever it looks like, and refuses any second one.
std::string oneArgument(Arguments& args, const std::string& command, const std::string& what) {
    if (args.done()) throw Failure{kExitUsage, command + " needs " + what};
    std::string value = args.take();
    noMoreOptions(args, command);
    return value;
}

}  // namespace

namespace {

// One location as a line of `jobs --long`: source, target with its structure, whether it
// mirrors, and how many versions of each file it keeps.
std::string locationLine(const LOCATION_t& location) {
    return "\t" + escapeControls(location.SOURCE) + "\t" + escapeControls(location.TARGET + location.TARGET_STRUCTURE) + "\t" +
           (location.REMOVE_TARGETS ? "mirror" : "copy") + "\tversions " + std::to_string(location.FILE_VERSIONS);
}

}  // namespace

int jobsCommand(Arguments& args, const CommonOptions&) {
    bool long_ = false;
    // --long is recognised only as the first word. Anything after it, or any other word, is
    // refused by noMoreOptions.
    if (!args.done() && args.peek() == "--long") {
        args.take();
        long_ = true;
    }
    noMoreOptions(args, "jobs");
    engine::Model model;
    loadCatalogue(model);
    for (std::size_t i = 0; JOB_t* job = model.JobAt(i); ++i) {
        std::printf("%lld\t%s\t%s\t%s\n", static_cast<long long>(job->AID), escapeControls(job->NAME).c_str(),
                    model.StateName(job).c_str(), model.NextRunText(*job).c_str());
        if (long_)
            for (const auto& location : job->Locations) std::printf("%s\n", locationLine(*location).c_str());
    }
    // Flushing stdout before the warnings on stderr keeps them after the whole listing when both
    // reach one terminal.
    std::fflush(stdout);
    for (std::size_t i = 0; JOB_t* job = model.JobAt(i); ++i)
        if (!job->ScheduleProblem.empty())
            std::fprintf(stderr, "strandkeep-cli: job \"%s\" (id %lld) cannot be scheduled and runs only when started by hand: %s\n",
                         escapeControls(job->NAME).c_str(), static_cast<long long>(job->AID), escapeControls(job->ScheduleProblem).c_str());
    return kExitClean;
}

int showCommand(Arguments& args, const CommonOptions&) {
    const std::string key = oneArgument(args, "show", "a job id or name");
    engine::Model model;
    loadCatalogue(model);
    const JOB_t& job = findJob(model, key);
    std::printf("Job:\t%lld\t%s\n", static_cast<long long>(job.AID), escapeControls(job.NAME).c_str());
    if (!job.DESCRIPTION.empty()) std::printf("Description:\t%s\n", escapeControls(job.DESCRIPTION).c_str());
    std::printf("State:\t%s\nNext run:\t%s\n", model.StateName(&job).c_str(), model.NextRunText(job).c_str());
    if (job.SCRIPTING) {
        std::printf("Before script:\t%s\n", escapeControls(job.SCRIPT_BEFORE).c_str());
        std::printf("After script:\t%s\n", escapeControls(job.SCRIPT_AFTER).c_str());
    }
    for (const auto& location : job.Locations) {
        std::printf("Location:\n\tSource:\t%s\n\tTarget:\t%s\n", escapeControls(location->SOURCE).c_str(),
                    escapeControls(location->TARGET).c_str());
        if (!location->TARGET_STRUCTURE.empty())
            std::printf("\tStructure:\t%s\n", escapeControls(location->TARGET_STRUCTURE).c_str());
        std::printf("\tRemove target objects:\t%s\n\tFile versions:\t%d\n", location->REMOVE_TARGETS ? "yes" : "no",
                    location->FILE_VERSIONS);
        for (const auto& exclusion : location->Exclusions)
            std::printf("\tExclusion:\t%s\t%s\n", exclusion->TYPE == EXCLUSION_REGEX ? "REGEX" : "PATH",
                        escapeControls(exclusion->VALUE).c_str());
    }
    return kExitClean;
}

int deleteJobCommand(Arguments& args, const CommonOptions& common) {
    const std::string key = oneArgument(args, "delete-job", "a job id or name");
    platform::UserLock lock;
    // The lock is taken before loading, so no other lock holder can change the catalogue between
    // finding the job and deleting it.
    takeCatalogueLock(lock);
    engine::Model model;
    loadCatalogue(model);
    JOB_t& job = findJob(model, key);
    // The escaped name is taken before DeleteJob, so the messages after it need nothing from the
    // job.
    const std::string name = escapeControls(job.NAME);
    if (!model.DeleteJob(&job))
        throw Failure{kExitCatalogue, "the catalogue " + model.Store().DatabasePath + " refused to delete \"" + name +
                                          "\": " + model.Store().LastError};
    if (!common.quiet) std::printf("Deleted job \"%s\"; its log files stay in %s\n", name.c_str(), escapeControls(store::runLogFolder()).c_str());
    return kExitClean;
}

int logsCommand(Arguments& args, const CommonOptions&) {
    const std::string key = oneArgument(args, "logs", "a job id or name");
    engine::Model model;
    loadCatalogue(model);
    JOB_t& job = findJob(model, key);
    for (const auto& log : job.Logs)
        std::printf("%lld\t%s\t%d\n", static_cast<long long>(log->DATE),
                    model.Utility().formatTime(log->DATE, utility::kListTimeFormat).c_str(), log->STATUS_LEVEL);
    return kExitClean;
}

int showLogCommand(Arguments& args, const CommonOptions&) {
    const std::string id = oneArgument(args, "show-log", "a log id");
    const utility::QUTILITY& u = utility::sharedUtility();
    // Only digits: the id names a file inside the log folder and nothing else.
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
        throw Failure{kExitUsage, "a log id is a number, not \"" + id + "\""};
    engine::Model model;
    LOG_t log;
    // The id becomes the DATE of a bare LOG_t, and RunLogPath builds the file's path from it.
    log.DATE = u.textToInt64(id);
    const std::string path = model.RunLogPath(log);
    // O_NONBLOCK keeps the open from waiting when the path is a FIFO. fstat on the opened
    // descriptor checks the very file that will be read, so anything but a regular file is refused
    // as a missing log.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0) ::close(fd);
        throw Failure{kExitUsage, "no run log " + path};
    }
    // A slice at a time: a log of any size is shown in constant memory. On a terminal, control
    // characters that a log of an earlier release may hold are shown escaped, so no file name
    // can drive the terminal; piped, the bytes pass unchanged.
    const bool terminal = ::isatty(1) != 0;
    // Slices are 64 KiB; carried holds the one byte held back from the previous slice.
    std::string slice(1 << 16, '\0'), carried;
    bool failed = false;
    for (;;) {
        const ssize_t n = ::read(fd, slice.data(), slice.size());
        // A read interrupted by a signal is retried. End of file or an error ends the loop, and an
        // error is remembered.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed = n < 0;
            break;
        }
        std::string chunk = carried + slice.substr(0, static_cast<std::size_t>(n));
        carried.clear();
        if (terminal) {
            // A two-byte C1 control cut by the slice's end is judged with its second byte.
            if (!chunk.empty() && static_cast<unsigned char>(chunk.back()) == 0xc2) {
                carried = chunk.back();
                chunk.pop_back();
            }
            chunk = utility::escapeControls(chunk, utility::Backslash::Kept, "\n\t");
        }
        std::fwrite(chunk.data(), 1, chunk.size(), stdout);
    }
    // A lead byte held back at the very end of the file is written unchanged.
    if (!carried.empty()) std::fwrite(carried.data(), 1, carried.size(), stdout);
    ::close(fd);
    std::fflush(stdout);
    // Everything read so far has already been written when a read error ends the command with exit
    // 2.
    if (failed) throw Failure{kExitError, "the run log " + path + " could not be read to its end"};
    return kExitClean;
}

}  // namespace cli
