/*
 * Checks store::preparePrivateDataFolder, which returns an empty string on success or a message
 * naming a folder and the reason it was refused. Under a umask of 022 and a fresh XDG_DATA_HOME,
 * it must leave the data folder, the log folder and the catalogue accessible only to their owner.
 * It must also tighten looser modes it finds without following links, and refuse folders that
 * another user owns or can write. Checks that need another user or root are skipped when the test
 * cannot get them.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "store/catalogue_path.h"
#include "store/private_data.h"
#include "store/qsql.h"
#include "tests/common/test_support.h"

using namespace testing_support;

namespace {

// Returns only the permission and special bits (07777), read with lstat so a link's own mode is
// seen, or -1 when the path does not exist.
int modeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// Drops one trailing slash from a folder path before its mode is read, keeping "/" as it is.
std::string withoutSlash(std::string path) {
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

class PrivateData : public ::testing::Test {
protected:
    void SetUp() override {
        previousMask = ::umask(022);  // the usual one, under which new files are readable by all
        base = freshFolder("xdg-data");
        ::chmod(base.c_str(), 0755);
        ::setenv("XDG_DATA_HOME", base.c_str(), 1);
    }
    // Restores the process umask, so later tests run under the mask they started with.
    void TearDown() override { ::umask(previousMask); }

    mode_t previousMask = 0;
    std::string base;
};

}  // namespace

TEST_F(PrivateData, UnderTheUsualUmaskTheCatalogueAndItsFoldersAreTheOwnersAlone) {
    ASSERT_EQ(store::preparePrivateDataFolder(), "");
    JobList jobs;
    QSQL sql;
    ASSERT_TRUE(sql.OpenCatalogue(jobs)) << sql.LastError;
    JOB_t job;
    job.NAME = "private";
    ASSERT_TRUE(sql.StoreJob(job));

    // 0700 folders and a 0600 catalogue, even though the 022 umask would have made them readable
    // by all.
    EXPECT_EQ(modeOf(withoutSlash(store::strandkeepDataFolder())), 0700);
    EXPECT_EQ(modeOf(withoutSlash(store::runLogFolder())), 0700);
    EXPECT_EQ(modeOf(store::cataloguePath()), 0600);

    // Another local user can neither read the catalogue nor list the log folder.
    const std::string catalogue = store::cataloguePath(), logs = store::runLogFolder();
    const int other = runUnprivileged([&] {
        const bool readable = ::open(catalogue.c_str(), O_RDONLY) >= 0;
        const bool listable = ::access(logs.c_str(), R_OK) == 0;
        return readable || listable ? 1 : 0;
    });
    if (other < 0) GTEST_SKIP() << "no unprivileged user to try as";
    EXPECT_EQ(other, 0);
}

TEST_F(PrivateData, LooserFilesAndFoldersOfOursAreTightenedAtStart) {
    const std::string data = store::strandkeepDataFolder(), logs = store::runLogFolder();
    ::mkdir((base + "/Quenlow").c_str(), 0755);
    ::mkdir(data.c_str(), 0755);
    ::mkdir(logs.c_str(), 0755);
    const std::string outside = freshFolder("outside") + "/kept.txt";
    writeFile(outside, "not ours to change");
    ::chmod(outside.c_str(), 0644);
    ::symlink(outside.c_str(), (logs + "link.log").c_str());
    // The catalogue, its journal and lock files and a run log, all created group-writable as 0664
    // and expected to end up 0600.
    const char* const files[] = {"Strandkeep.db", "Strandkeep.db-journal", "Strandkeep.lock", "Logs/1797011461.log"};
    for (const char* name : files) {
        writeFile(data + name, "x");
        ::chmod((data + name).c_str(), 0664);
    }

    ASSERT_EQ(store::preparePrivateDataFolder(), "");
    EXPECT_EQ(modeOf(withoutSlash(data)), 0700);
    EXPECT_EQ(modeOf(withoutSlash(logs)), 0700);
    for (const char* name : files) EXPECT_EQ(modeOf(data + name), 0600) << name;
    EXPECT_EQ(modeOf(outside), 0644) << "a link is never followed";
}

TEST_F(PrivateData, AFolderOthersCouldFillIsRefusedWithItsPathAndReason) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand folders to another user";
    struct Case {
        const char* name;
        // Each case's arrange function sets up the fault and returns the folder path expected in
        // the message.
        std::function<std::string()> arrange;  // the folder at fault
        const char* reason;
    };
    const auto data = [&] { return base + "/Quenlow/Strandkeep"; };
    const Case cases[] = {
        {"user data folder of another user", [&] { ::chown(base.c_str(), 65534, 65534); return base; },
         "belongs to another user (uid 65534)"},
        {"user data folder writable by all", [&] { ::chmod(base.c_str(), 0777); return base; },
         "can be written by other users"},
        {"Quenlow writable by the group",
         [&] { ::mkdir((base + "/Quenlow").c_str(), 0775); ::chmod((base + "/Quenlow").c_str(), 0775); return base + "/Quenlow"; },
         "can be written by other users"},
        {"data folder planted by another user",
         [&] {
             ::mkdir((base + "/Quenlow").c_str(), 0755);
             ::mkdir(data().c_str(), 0755);
             ::chown(data().c_str(), 65534, 65534);
             return data();
         },
         "belongs to another user (uid 65534)"},
        {"data folder writable by others",
         [&] {
             ::mkdir((base + "/Quenlow").c_str(), 0755);
             ::mkdir(data().c_str(), 0757);
             ::chmod(data().c_str(), 0757);
             return data();
         },
         "can be written by other users"},
        {"data folder is a file",
         [&] {
             ::mkdir((base + "/Quenlow").c_str(), 0755);
             writeFile(data(), "");
             return data();
         },
         "is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own fresh base, because earlier cases change ownership and modes.
        base = freshFolder("xdg-data");
        ::chmod(base.c_str(), 0755);
        ::setenv("XDG_DATA_HOME", base.c_str(), 1);
        const std::string folder = c.arrange();
        // The expected message has the form "the folder <path> <reason>".
        EXPECT_EQ(store::preparePrivateDataFolder(), "the folder " + folder + " " + c.reason);
        // A refused folder gets no catalogue file.
        EXPECT_FALSE(exists(store::cataloguePath()));
    }
}
