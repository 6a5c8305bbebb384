// What a backup keeps of its source and how it survives the target: durability, times,
// metadata, items that changed their type, names the target takes for one. Each on a small
// real tree; cases that need root, a loop device or FUSE skip where they cannot be had.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "engine/progress.h"
#include "platform/file_handle.h"
#include "tests/engine/engine_fixture.h"

using namespace testing_support;

namespace {

// Sets access and write times separately with one nanosecond part for both; a link gets the times
// itself.
void setTimes(const std::string& path, long accessSeconds, long writeSeconds, long nanoseconds = 0) {
    const struct timespec times[2] = {{accessSeconds, nanoseconds}, {writeSeconds, nanoseconds}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// lstat reports a link itself; on failure the zeroed struct is returned.
struct stat statOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

// Counts matches, overlapping ones included, since each search resumes one character after the
// last hit.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string attributeOf(const std::string& path, const char* name) {
    char value[256];
    const ssize_t n = ::lgetxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::string("<none>") : std::string(value, static_cast<std::size_t>(n));
}

// Runs a command line of fixed words (no shell) and answers whether it succeeded.
bool runTool(const std::vector<std::string>& words) {
    // The child sends standard output and error to /dev/null and replaces itself with the command
    // found through PATH, exiting with 127 if that fails. The parent reports success only for a
    // normal exit with status 0, and a failed fork gives false.
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// An exFAT file system on a loop device, mounted through exfat-fuse, as a USB stick is: no
// owners, no permissions, no extended attributes, names compared without case.
class ExfatDrive {
public:
    // Each step that cannot be done records why in why_ and returns, leaving ready() false so the
    // test skips with that reason. The image is emptied or created, grown to 32 MiB, formatted,
    // attached to a free loop device whose name losetup prints, and mounted through FUSE.
    explicit ExfatDrive(const std::string& folder) : image_(folder + "/drive.img"), mountPoint_(folder + "/mnt") {
        if (::geteuid() != 0) {
            why_ = "needs root";
            return;
        }
        ::mkdir(mountPoint_.c_str(), 0755);
        if (::truncate((image_).c_str(), 0) != 0) {
            const int fd = ::open(image_.c_str(), O_WRONLY | O_CREAT, 0600);
            ::close(fd);
        }
        if (::truncate(image_.c_str(), 32 * 1024 * 1024) != 0 || !runTool({"mkfs.exfat", image_})) {
            why_ = "mkfs.exfat (exfatprogs) is missing";
            return;
        }
        FILE* pipe = ::popen(("losetup -f --show " + image_ + " 2>/dev/null").c_str(), "r");
        char line[64] = {0};
        if (pipe) {
            if (!std::fgets(line, sizeof line, pipe)) line[0] = 0;
            ::pclose(pipe);
        }
        device_ = line;
        while (!device_.empty() && (device_.back() == '\n' || device_.back() == ' ')) device_.pop_back();
        if (device_.empty()) {
            why_ = "no loop device can be had here";
            return;
        }
        if (!runTool({"mount.exfat-fuse", device_, mountPoint_})) {
            why_ = "exfat-fuse cannot be mounted here (no FUSE, or exfat-fuse missing)";
            return;
        }
        mounted_ = true;
    }
    // Undoes only what the constructor got to: a lazy detach of the mount, release of the loop
    // device, then removal of the image.
    ~ExfatDrive() {
        if (mounted_) ::umount2(mountPoint_.c_str(), MNT_DETACH);
        if (!device_.empty()) runTool({"losetup", "-d", device_});
        ::unlink(image_.c_str());
    }
    bool ready() const { return mounted_; }
    const std::string& whyNot() const { return why_; }
    const std::string& path() const { return mountPoint_; }

private:
    std::string image_, mountPoint_, device_, why_;
    bool mounted_ = false;
};

// Looks at the target folders while their files are copied.
struct WatchFolders : engine::RunProgress {
    // On every copying report, records the permission bits of each listed folder below target, so
    // the last entry shows a folder's mode while its last file was being copied.
    std::vector<std::string> folders;
    std::vector<unsigned> modes;
    std::string target;
    void counters(const JOB_t&, std::uint64_t, std::uint64_t, std::uint64_t) override {}
    void copying(const JOB_t&, const std::string&, std::uint64_t) override {
        for (const std::string& f : folders) modes.push_back(statOf(target + f).st_mode & 07777);
    }
};

}  // namespace

// The flush hook records, at each flush, what dst/changed holds and how many logs exist. The first
// run must flush twice: data while the old content still stands before the rename, and the file
// system once the new content is in place but before the log is added; the new file costs no
// flush. The second run copies nothing and must flush nothing, yet still adds its log.
TEST_F(EngineTest, AReplacedBackupIsOnTheDiskBeforeItsRenameAndARunBeforeItsLog) {
    const std::string src = dir("src"), dst = dir("dst");
    writeFile(src + "/changed", "new version");
    writeFile(src + "/added", "a new file");
    writeFile(dst + "/changed", "old");
    JOB_t* job = addJob("durable");
    addLocation(job, src, dst);
    std::vector<std::string> seen;
    platform::observeFlushesForTesting([&](const char* kind, int) {
        // What a power cut at this moment would leave.
        seen.push_back(std::string(kind) + ": " + readFile(dst + "/changed") + ", logs " +
                       std::to_string(job->Logs.size()));
    });
    run(job);
    const std::size_t logsAfterFirst = job->Logs.size();
    EXPECT_EQ(seen, (std::vector<std::string>{"data: old, logs 0", "file system: new version, logs 0"}))
        << "one flush of the replacing copy before its rename, one of the file system before the log, "
           "none for each new file";
    seen.clear();
    run(job);
    platform::observeFlushesForTesting({});
    EXPECT_EQ(seen, std::vector<std::string>{}) << "a run that wrote nothing flushes nothing";
    EXPECT_EQ(job->Logs.size(), logsAfterFirst + 1);
}

// The copy must keep the write time to the nanosecond and the separate access time.
TEST_F(EngineTest, AccessAndLastWriteTimesAreSetTogether) {
    const std::string src = dir("src"), dst = dir("dst");
    writeFile(src + "/f", "content");
    setTimes(src + "/f", 1500000000, 1400000000, 123456789);
    JOB_t* job = addJob("times");
    addLocation(job, src, dst);
    run(job);
    const struct stat st = statOf(dst + "/f");
    EXPECT_EQ(st.st_mtim.tv_sec, 1400000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
    EXPECT_EQ(st.st_atim.tv_sec, 1500000000);
}

// With given times ignored on both targets, each target warns once, three files go to two targets
// for 6 copies with status 1, and an unchanged second run copies nothing.
TEST_F(EngineTest, ATargetThatKeepsNoGivenTimeWarnsOnceAndNeverLeavesAChangeStale) {
    const std::string src = dir("src"), dst = dir("dst"), dst2 = dir("dst");
    for (const char* name : {"a", "b", "c"}) writeFile(src + "/" + name, std::string("file ") + name);
    setTimes(src + "/a", 1600000000, 1600000000);
    JOB_t* job = addJob("no times");
    addLocation(job, src, dst);
    addLocation(job, src, dst2);
    platform::ignoreGivenTimesForTesting(true);
    LOG_t& first = run(job);
    const std::string text = logText(first);
    const std::string warning = "WARNING: The target does not keep the file times it is given, its files are compared "
                                "by size and change time instead: ";
    EXPECT_EQ(occurrences(text, warning + dst + "/\n"), 1u) << text;
    EXPECT_EQ(occurrences(text, warning + dst2 + "/\n"), 1u) << text;
    EXPECT_EQ(first.Copied, 6u);
    EXPECT_EQ(first.STATUS_LEVEL, 1);
    EXPECT_EQ(run(job).Copied, 0u) << "nothing changed, nothing copied";
    // An edit that sets an older time, as an unpacked archive or a restore does.
    writeFile(src + "/a", "FILE a");
    // "FILE a" has the same length as "file a" and times older than the backup's, so neither size
    // nor given time shows the edit, yet it must reach both targets, 2 copies.
    setTimes(src + "/a", 1500000000, 1500000000);
    LOG_t& edited = run(job);
    platform::ignoreGivenTimesForTesting(false);
    EXPECT_EQ(edited.Copied, 2u);
    EXPECT_EQ(readFile(dst + "/a"), "FILE a");
    EXPECT_EQ(readFile(dst2 + "/a"), "FILE a");
}

TEST_F(EngineTest, ExfatThroughFuseKeepsTimesAndNamesThatDifferOnlyInCase) {
    const std::string src = dir("src");
    ExfatDrive drive(dir("drive"));
    // Needs root, mkfs.exfat, a loop device and exfat-fuse; otherwise the drive's reason is the
    // skip message.
    if (!drive.ready()) GTEST_SKIP() << drive.whyNot();
    const std::string dst = drive.path() + "/backup";
    writeFile(src + "/fresh", "changed just now");
    writeFile(src + "/document", "version 1");
    setTimes(src + "/document", 1580000000, 1580000000);
    mkdirs(src + "/Docs");
    writeFile(src + "/Docs/inside", "i");
    mkdirs(src + "/docs");
    writeFile(src + "/docs/other", "o");
    writeFile(src + "/README", "upper");
    writeFile(src + "/readme", "lower");
    ::setxattr((src + "/document").c_str(), "user.tag", "x", 1, 0);
    ::setxattr((src + "/fresh").c_str(), "user.tag", "y", 1, 0);
    JOB_t* job = addJob("usb stick");
    addLocation(job, src, dst);
    LOG_t& first = run(job);
    const std::string text = logText(first);
    // The first run must keep document's time, warn once about extended attributes and twice about
    // names that differ only in case, README/readme and Docs/docs in either order, and end with
    // status 1.
    EXPECT_EQ(statOf(dst + "/document").st_mtim.tv_sec, 1580000000) << "the time is kept, not the copy's";
    EXPECT_FALSE(contains(text, "does not keep the file times")) << text;
    EXPECT_EQ(occurrences(text, "WARNING: The target cannot keep extended attributes"), 1u) << text;
    EXPECT_EQ(occurrences(text, "WARNING: The target takes two source names for one"), 2u) << text;
    EXPECT_TRUE(contains(text, src + "/README and " + src + "/readme") ||
                contains(text, src + "/readme and " + src + "/README"))
        << text;
    EXPECT_TRUE(contains(text, src + "/Docs and " + src + "/docs") || contains(text, src + "/docs and " + src + "/Docs"))
        << text;
    EXPECT_EQ(first.STATUS_LEVEL, 1);
    LOG_t& second = run(job);
    // fresh, written just before the first run, must not be copied again; this run warns once
    // about permissions.
    EXPECT_EQ(second.Copied, 0u) << "a file changed just before the run is not copied on every run";
    EXPECT_EQ(occurrences(logText(second), "WARNING: The target does not keep permissions"), 1u) << logText(second);
    // An edit whose time is older than the moment of the copy, newer than the version before.
    writeFile(src + "/document", "version 2");
    // version 2 at 1590000000 is older than the copy but newer than version 1's 1580000000, and of
    // the same length, yet it must be copied.
    setTimes(src + "/document", 1590000000, 1590000000);
    EXPECT_EQ(run(job).Copied, 1u);
    EXPECT_EQ(readFile(dst + "/document"), "version 2");
}

TEST_F(EngineTest, FoldersArePrivateWhileFilledThenTakeTheirSourcesPermissionsAndTimes) {
    const std::string src = dir("src"), dst = dir("dst");
    mkdirs(src + "/ssh");
    writeFile(src + "/ssh/id", "secret key");
    ::chmod((src + "/ssh/id").c_str(), 0600);
    ::chmod((src + "/ssh").c_str(), 0700);
    mkdirs(src + "/public");
    writeFile(src + "/public/page", "hello");
    ::chmod((src + "/public").c_str(), 0755);
    ::chmod((src + "/public/page").c_str(), 0644);
    ::setxattr((src + "/public/page").c_str(), "user.origin", "web", 3, 0);
    ::setxattr((src + "/public").c_str(), "user.kind", "folder", 6, 0);
    setTimes(src + "/public", 1300000000, 1300000000);
    setTimes(src + "/ssh", 1310000000, 1310000000);
    JOB_t* job = addJob("folders");
    addLocation(job, src, dst);
    WatchFolders watch;
    watch.target = dst;
    // public is watched while its file is copied and must be 0700 then; afterwards each folder
    // takes its source's mode and time, set once its content is in place, and attributes of files
    // and folders are copied.
    watch.folders = {"/public"};
    model->SetJobState(*job, STARTING);
    engine::RunJob(*model, *job, &watch);
    EXPECT_EQ(job->Logs.front()->STATUS_LEVEL, 0) << logText(*job->Logs.front());
    ASSERT_FALSE(watch.modes.empty());
    EXPECT_EQ(watch.modes.back(), 0700u) << "private while its files are copied";
    EXPECT_EQ(statOf(dst + "/ssh").st_mode & 07777, 0700u);
    EXPECT_EQ(statOf(dst + "/ssh/id").st_mode & 07777, 0600u);
    EXPECT_EQ(statOf(dst + "/public").st_mode & 07777, 0755u);
    EXPECT_EQ(statOf(dst + "/public").st_mtim.tv_sec, 1300000000) << "its time is set after its content";
    EXPECT_EQ(statOf(dst + "/ssh").st_mtim.tv_sec, 1310000000);
    EXPECT_EQ(attributeOf(dst + "/public/page", "user.origin"), "web");
    EXPECT_EQ(attributeOf(dst + "/public", "user.kind"), "folder");
    // Made private at the source after its backup: the backup follows without a new copy.
    ::chmod((src + "/public/page").c_str(), 0600);
    // A mode change alone at the source must reach the backup without a copy and without touching
    // the parent folder's time.
    LOG_t& again = run(job);
    EXPECT_EQ(again.Copied, 0u);
    EXPECT_EQ(statOf(dst + "/public/page").st_mode & 07777, 0600u);
    EXPECT_EQ(statOf(dst + "/public").st_mtim.tv_sec, 1300000000);
}

TEST_F(EngineTest, AsRootOwnersSetIdBitsAttributesAndAccessListsAreKept) {
    // As root, the owner 65534, set-user-ID and set-group-ID bits, the sticky bit, a trusted
    // attribute and the access list must all be kept.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    const std::string src = dir("src"), dst = dir("dst");
    writeFile(src + "/tool", "#!/bin/sh\n");
    ::chown((src + "/tool").c_str(), 65534, 65534);
    ::chmod((src + "/tool").c_str(), 06755);
    writeFile(src + "/shared", "shared");
    ::chmod((src + "/shared").c_str(), 0640);
    // An access list giving user 65534 read access: version 2, then tag, permissions, id.
    const unsigned char acl[] = {2, 0, 0, 0,                            //
                                 1, 0, 6, 0, 0xff, 0xff, 0xff, 0xff,    // owner rw
                                 2, 0, 4, 0, 0xfe, 0xff, 0, 0,          // user 65534 r
                                 4, 0, 4, 0, 0xff, 0xff, 0xff, 0xff,    // group r
                                 0x10, 0, 4, 0, 0xff, 0xff, 0xff, 0xff, // mask r
                                 0x20, 0, 0, 0, 0xff, 0xff, 0xff, 0xff};// others none
    // Where the file system takes no access list, acls is false and that comparison is skipped.
    const bool acls = ::setxattr((src + "/shared").c_str(), "system.posix_acl_access", acl, sizeof acl, 0) == 0;
    ::setxattr((src + "/shared").c_str(), "trusted.note", "root only", 9, 0);
    mkdirs(src + "/theirs");
    ::chown((src + "/theirs").c_str(), 65534, 65534);
    ::chmod((src + "/theirs").c_str(), 01770);
    JOB_t* job = addJob("as root");
    addLocation(job, src, dst);
    LOG_t& log = run(job);
    EXPECT_EQ(log.STATUS_LEVEL, 0) << logText(log);
    const struct stat tool = statOf(dst + "/tool");
    EXPECT_EQ(tool.st_uid, 65534u);
    EXPECT_EQ(tool.st_gid, 65534u);
    EXPECT_EQ(tool.st_mode & 07777, 06755u);
    const struct stat theirs = statOf(dst + "/theirs");
    EXPECT_EQ(theirs.st_uid, 65534u);
    EXPECT_EQ(theirs.st_mode & 07777, 01770u);
    EXPECT_EQ(attributeOf(dst + "/shared", "trusted.note"), "root only");
    if (acls) {
        EXPECT_EQ(attributeOf(dst + "/shared", "system.posix_acl_access"),
                  attributeOf(src + "/shared", "system.posix_acl_access"));
    }
    // Compared with the source's mode as it stands after the access list was set, not with the
    // 0640 chosen above.
    EXPECT_EQ(statOf(dst + "/shared").st_mode & 07777, statOf(src + "/shared").st_mode & 07777);
}

TEST_F(EngineTest, AsAnotherUserOnlyTheGroupsItBelongsToAndItsOwnAttributesAreKept) {
    const std::string src = dir("src"), dst = dir("dst");
    // An unprivileged run cannot keep a root owner, so the set-user-ID file is expected owned by
    // 65534 with mode 0755, while its own user.tag attribute is kept.
    writeFile(src + "/root-setuid", "x");
    ::chmod((src + "/root-setuid").c_str(), 04755);
    writeFile(src + "/tagged", "t");
    ::chmod((src + "/tagged").c_str(), 0644);
    ::setxattr((src + "/tagged").c_str(), "user.tag", "mine", 4, 0);
    // readonly is 0555 at the source, and dst is opened to everyone so the other user can write
    // into it.
    mkdirs(src + "/readonly");
    writeFile(src + "/readonly/first", "1");
    ::chmod((src + "/readonly").c_str(), 0555);
    ::chmod(dst.c_str(), 0777);
    JOB_t* job = addJob("unprivileged");
    addLocation(job, src, dst);
    openCatalogueToEveryone();
    const int result = runUnprivileged([&] {
        model->SetJobState(*job, STARTING);
        engine::RunJob(*model, *job);
        const struct stat st = statOf(dst + "/root-setuid");
        bool ok = st.st_uid == 65534 && (st.st_mode & 07777) == 0755 &&
                  attributeOf(dst + "/tagged", "user.tag") == "mine" && job->Logs.front()->STATUS_LEVEL == 0;
        if (!ok) fprintf(stderr, "mode %o uid %u\n%s\n", st.st_mode, st.st_uid, logText(*job->Logs.front()).c_str());
        return ok ? 0 : 1;
    });
    if (result < 0) GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_EQ(result, 0) << "a set-user-ID bit is dropped where the owner is not kept";
    // A read-only folder's backup still takes the files added to it later.
    ::chmod((src + "/readonly").c_str(), 0755);
    // The source folder is opened only to add second, then closed again; the next run must still
    // place the new file in the backup of the read-only folder.
    writeFile(src + "/readonly/second", "2");
    ::chmod((src + "/readonly").c_str(), 0555);
    const int later = runUnprivileged([&] {
        model->SetJobState(*job, STARTING);
        engine::RunJob(*model, *job);
        const LOG_t& log = *job->Logs.front();
        const bool ok = log.Copied == 1 && log.STATUS_LEVEL == 0 && readFile(dst + "/readonly/second") == "2";
        if (!ok) fprintf(stderr, "%s\n", logText(log).c_str());
        return ok ? 0 : 1;
    });
    EXPECT_EQ(later, 0);
}

TEST_F(EngineTest, AnItemThatChangedBetweenFileAndFolderIsBackedUpAsItsNewType) {
    // Runs once without and once with mirroring. After a first backup, report turns from a file
    // into a folder and photos from a folder into a file, and the next run must back each up as
    // its new type without an error. A mirror deletes the old items; otherwise the old backups are
    // renamed aside with the .strandkeep-old suffix and a warning. A third run must report status
    // 0.
    for (const bool mirror : {false, true}) {
        SCOPED_TRACE(mirror ? "mirror" : "no mirror");
        const std::string src = dir("src"), dst = dir("dst");
        writeFile(src + "/report", "was a file");
        mkdirs(src + "/photos");
        writeFile(src + "/photos/p1", "photo");
        JOB_t* job = addJob(mirror ? "type mirror" : "type");
        addLocation(job, src, dst, mirror);
        run(job);
        // report becomes a folder, photos a file.
        ::unlink((src + "/report").c_str());
        mkdirs(src + "/report");
        writeFile(src + "/report/part1", "now a folder");
        ::unlink((src + "/photos/p1").c_str());
        ::rmdir((src + "/photos").c_str());
        writeFile(src + "/photos", "now a file");
        LOG_t& log = run(job);
        const std::string text = logText(log);
        EXPECT_EQ(readFile(dst + "/report/part1"), "now a folder") << text;
        EXPECT_EQ(readFile(dst + "/photos"), "now a file") << text;
        EXPECT_FALSE(contains(text, "ERROR")) << text;
        if (mirror) {
            EXPECT_EQ(listFolder(dst), (std::vector<std::string>{"photos", "report"}));
            EXPECT_TRUE(contains(text, "Delete:\t" + dst + "/report\n")) << text;
            EXPECT_TRUE(contains(text, "Delete:\t" + dst + "/photos\n")) << text;
        } else {
            EXPECT_EQ(readFile(dst + "/report.strandkeep-old"), "was a file");
            EXPECT_EQ(readFile(dst + "/photos.strandkeep-old/p1"), "photo");
            EXPECT_TRUE(contains(text, "WARNING: The source item is now a folder, the backup of the file it was is kept "
                                       "as: " + dst + "/report.strandkeep-old\n"))
                << text;
            EXPECT_TRUE(contains(text, "WARNING: The source item is now a file, the backup of the folder it was is kept "
                                       "as: " + dst + "/photos.strandkeep-old\n"))
                << text;
        }
        EXPECT_EQ(run(job).STATUS_LEVEL, 0) << "resolved once, not on every run";
    }
}
