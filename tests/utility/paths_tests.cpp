/*
 * Checks QUTILITY's path helpers: text-only path edits, file and folder existence, folder
 * creation, text file writing, the running program's own path, percent-style environment
 * references and script runs. Tests that touch the disk work in folders from freshFolder, and the
 * environment and permission cases set up their own state first.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/common/test_support.h"
#include "utility/qutility.h"

using namespace testing_support;
using utility::QUTILITY;

TEST(PathTexts, SeparatorsSuffixesNamesAndExtensions) {
    const QUTILITY u;
    EXPECT_EQ(u.ensureTrailingSeparator("/a"), "/a/");
    EXPECT_EQ(u.ensureTrailingSeparator("/a/"), "/a/");
    EXPECT_EQ(u.ensureTrailingSeparator(""), "");
    // Only one leading separator is removed per call, just as removeSuffix removes only one
    // trailing occurrence.
    EXPECT_EQ(u.stripLeadingSeparators("///x"), "/x");
    EXPECT_EQ(u.stripLeadingSeparators("/x"), "x");
    EXPECT_EQ(u.removeSuffix("/a/b/", "/"), "/a/b");
    EXPECT_EQ(u.removeSuffix("/a/b", "/"), "/a/b");
    EXPECT_EQ(u.removeSuffix("abab", "ab"), "ab");
    EXPECT_EQ(u.folderName("/data/photos/"), "photos");
    EXPECT_EQ(u.folderName("/data/photos"), "photos");
    // folderName ignores one trailing separator; the root alone is returned as it is.
    EXPECT_EQ(u.folderName("/"), "/");
    const std::pair<const char*, const char*> extensions[] = {
        {"ab", ""}, {"abc", ""}, {"a.b", ".b"}, {"x.tar.gz", ".gz"}, {".ab", ".ab"}, {"a.", ""}, {"ab.", "."},
    };
    // x.tar.gz shows that the extension is taken from the last dot, dot included; a leading dot,
    // as in .ab, counts as an extension too.
    for (auto& [name, ext] : extensions) EXPECT_EQ(u.fileExtension(name), ext) << name;
}

TEST(Existence, FolderWithOrWithoutTrailingSeparatorFilesAndRoot) {
    const QUTILITY u;
    const std::string dir = freshFolder("exists");
    writeFile(dir + "/f.txt", "x");
    EXPECT_TRUE(u.directoryExists(dir));
    EXPECT_TRUE(u.directoryExists(dir + "/"));
    EXPECT_TRUE(u.directoryExists(dir + "/f.txt"));  // a search finds files too
    EXPECT_FALSE(u.directoryExists(dir + "/missing"));
    EXPECT_FALSE(u.directoryExists("/"));  // searched as an empty name
    EXPECT_TRUE(u.pathExists(dir + "/f.txt"));
    // pathExists rejects a file named with a trailing separator and rejects the empty path, while
    // directoryExists above also accepts files.
    EXPECT_FALSE(u.pathExists(dir + "/f.txt/"));
    EXPECT_FALSE(u.pathExists(""));
}

TEST(FolderCreation, CreatesEveryLevelOnceAndReportsFailure) {
    const QUTILITY u;
    const std::string dir = freshFolder("create");
    // With true, the last component is a file name and is not created, and calling again on
    // folders that already exist still succeeds. With false, every component, E too, becomes a
    // folder.
    EXPECT_TRUE(u.createFolderPath(dir + "/A/B/C/file.txt", true));
    EXPECT_TRUE(exists(dir + "/A/B/C"));
    EXPECT_FALSE(exists(dir + "/A/B/C/file.txt"));
    EXPECT_TRUE(u.createFolderPath(dir + "/A/B/C/file.txt", true));
    EXPECT_TRUE(u.createFolderPath(dir + "/D/E", false));
    EXPECT_TRUE(exists(dir + "/D/E"));

    // Under a folder the user may not write to, nothing can be created.
    const std::string locked = freshFolder("locked");
    ::chmod(locked.c_str(), 0555);
    // Root ignores the 0555 mode, so the attempt runs under runUnprivileged; the lambda yields 1
    // or 0, and a negative result means it could not switch users.
    const int result = runUnprivileged([&] { return u.createFolderPath(locked + "/X/Y", false) ? 1 : 0; });
    if (result < 0) GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(exists(locked + "/X"));
}

TEST(TextFiles, WriteCreatesTheFolderAndReplacesContent) {
    const QUTILITY u;
    const std::string path = freshFolder("text") + "/deep/er/file.txt";
    EXPECT_TRUE(u.writeTextFile(path, "one"));
    EXPECT_TRUE(u.writeTextFile(path, "two"));
    EXPECT_EQ(readFile(path), "two");
    // A path ending in a separator names no file, so writing fails.
    EXPECT_FALSE(u.writeTextFile(freshFolder("text") + "/", "into a folder"));
}

TEST(ModulePath, FolderOnlyEndsWithSeparator) {
    const QUTILITY u;
    const std::string full = u.getModulePath(false);
    const std::string folder = u.getModulePath(true);
    // The full path ends in this test program's own name, and the folder form is its prefix,
    // ending with a separator.
    EXPECT_EQ(full.substr(full.rfind('/') + 1), "utility_tests");
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(full.substr(0, folder.size()), folder);
}

TEST(Environment, ExpandsKnownPercentReferencesOnly) {
    const QUTILITY u;
    ::setenv("SK_TEST_VALUE", "/some/where", 1);
    ::unsetenv("SK_TEST_MISSING");
    EXPECT_EQ(u.expandEnvironment("%SK_TEST_VALUE%/Quenlow"), "/some/where/Quenlow");
    // An unset name is left with its percent signs, and a lone percent sign is kept as text.
    EXPECT_EQ(u.expandEnvironment("%SK_TEST_MISSING%/x"), "%SK_TEST_MISSING%/x");
    EXPECT_EQ(u.expandEnvironment("100% and %SK_TEST_VALUE%"), "100% and /some/where");
    EXPECT_EQ(u.expandEnvironment("plain"), "plain");
}

TEST(Scripts, ExistenceStartAndExitCodeDecideTheResult) {
    const QUTILITY u;
    const std::string dir = freshFolder("scripts");
    writeFile(dir + "/ok.sh", "#!/bin/sh\nexit 0\n");
    writeFile(dir + "/bad.sh", "#!/bin/sh\nexit 1\n");
    writeFile(dir + "/noexec.sh", "#!/bin/sh\nexit 0\n");
    ::chmod((dir + "/ok.sh").c_str(), 0755);
    ::chmod((dir + "/bad.sh").c_str(), 0755);
    EXPECT_TRUE(u.runScript(dir + "/ok.sh", 10, true));
    EXPECT_FALSE(u.runScript(dir + "/bad.sh", 10, false));
    // With 0, the exit code of bad.sh is never seen, so only a missing script or one without
    // execute permission fails.
    EXPECT_TRUE(u.runScript(dir + "/bad.sh", 0, false));  // not waited for: never judged
    EXPECT_FALSE(u.runScript(dir + "/missing.sh", 0, false));
    EXPECT_FALSE(u.runScript(dir + "/noexec.sh", 0, false));
}
