/*
 * Exercises writeFileSafely, inspect and removeIfUnchanged. ownFolder makes a fresh folder that
 * only its owner may write. Tests plant links, loosen modes or change owners along the path. They
 * then check that the write is refused with a reason naming the folder, that a link at the target
 * name is replaced rather than written through, and that removal happens only while the file still
 * matches the size and hash recorded when it was written.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

#include "installer/safe_files.h"
#include "tests/common/test_support.h"
#include "tests/installer/install_fixture.h"

using namespace installer;
using installer_testing::fileBytes;

namespace {

// A fresh folder of our own that nobody else may write to.
QString ownFolder(const char* hint) {
    const std::string path = testing_support::freshFolder(hint);
    ::chmod(path.c_str(), 0755);
    return QString::fromStdString(path);
}

}  // namespace

TEST(SafeFiles, ALinkPlantedAtTheNameIsReplacedNotWrittenThrough) {
    const QString folder = ownFolder("planted");
    const QString precious = folder + "/root-only.conf";
    testing_support::writeFile(precious.toStdString(), "secret");
    const QString entry = folder + "/applications/Strandkeep.desktop";
    ASSERT_TRUE(QDir().mkpath(folder + "/applications"));
    // The name to be written is a link to an existing file that must not change.
    ASSERT_TRUE(QFile::link(precious, entry));
    QString error;
    // A null list of created folders is accepted when the caller doesn't need it.
    ASSERT_TRUE(writeFileSafely(entry, "[Desktop Entry]\n", 0644, nullptr, error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo(entry).isSymLink());
    EXPECT_EQ(fileBytes(entry), "[Desktop Entry]\n");
    EXPECT_EQ(fileBytes(precious), "secret");
    // Only the entry remains: the link was replaced and no temporary file is left.
    EXPECT_EQ(QDir(folder + "/applications").entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{"Strandkeep.desktop"});
}

TEST(SafeFiles, FoldersOthersCanChangeAreRefusedAndNothingIsWritten) {
    struct Case {
        const char* name;
        // Applied to "share", a folder between our own folder and the file.
        std::function<void(const QString& way)> spoil;  // spoils the folder on the way
        const char* reason;
    };
    const Case cases[] = {
        {"others may write", [](const QString& way) { ::chmod(QFile::encodeName(way).constData(), 0777); },
         "others may write to it"},
        {"group may write", [](const QString& way) { ::chmod(QFile::encodeName(way).constData(), 0775); },
         "others may write to it"},
        {"another user's", [](const QString& way) { ASSERT_EQ(::chown(QFile::encodeName(way).constData(), 65534, 65534), 0); },
         "it belongs to another user"},
        {"a link",
         [](const QString& way) {
             // The real folder is moved aside and a link takes its place, so the path still
             // resolves but through a link.
             const QString elsewhere = way + "-elsewhere";
             ASSERT_TRUE(QDir().rename(way, elsewhere));
             ASSERT_TRUE(QFile::link(elsewhere, way));
         },
         "it is a link or not a folder"},
    };
    for (const Case& c : cases) {
        const QString folder = ownFolder("refused");
        const QString way = folder + "/share";
        ASSERT_TRUE(QDir().mkpath(way + "/applications"));
        c.spoil(way);
        QString error;
        QStringList created;
        EXPECT_FALSE(writeFileSafely(way + "/applications/Strandkeep.desktop", "x", 0644, &created, error)) << c.name;
        EXPECT_TRUE(error.startsWith("Unable to ")) << c.name;
        EXPECT_TRUE(error.endsWith(c.reason)) << c.name << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(way)) << c.name;
        EXPECT_FALSE(QFileInfo::exists(way + "/applications/Strandkeep.desktop")) << c.name;
        // Nothing is recorded as created when the write is refused.
        EXPECT_TRUE(created.isEmpty()) << c.name;
    }
}

TEST(SafeFiles, AStickyFolderOnTheWayIsFineButTheLastMustBeOurs) {
    const QString folder = ownFolder("sticky");
    // 01777 is writable by everyone but sticky, so others cannot remove or rename what we put
    // inside.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
    QString error;
    QStringList created;
    ASSERT_TRUE(writeFileSafely(folder + "/mine/file", "x", 0644, &created, error)) << error.toStdString();
    // The new folder "mine" is made and reported. It is ours, so the file may go in it.
    EXPECT_EQ(created, QStringList{folder + "/mine"});
    // As the file's own folder, the sticky folder is refused.
    EXPECT_FALSE(writeFileSafely(folder + "/file", "x", 0644, nullptr, error));
    EXPECT_TRUE(error.endsWith("others may write to it")) << error.toStdString();
}

TEST(SafeFiles, RemovalTakesOnlyWhatIsStillAsWritten) {
    const QString folder = ownFolder("remove");
    QString error;
    ASSERT_TRUE(writeFileSafely(folder + "/same", "program", 0755, nullptr, error));
    ASSERT_TRUE(writeFileSafely(folder + "/changed", "program", 0755, nullptr, error));
    ASSERT_TRUE(writeFileSafely(folder + "/swapped", "program", 0755, nullptr, error));
    // inspect records kind, size and hash: "program" is 7 bytes.
    const FileState written = inspect(folder + "/same");
    ASSERT_EQ(written.kind, FileState::Kind::File);
    EXPECT_EQ(written.size, 7);
    EXPECT_EQ(written.sha256, sha256Hex("program"));
    // Same size, one byte different, so only the hash reveals the change.
    testing_support::writeFile((folder + "/changed").toStdString(), "progrAm");
    const QString precious = folder + "/precious";
    testing_support::writeFile(precious.toStdString(), "program");
    QFile::remove(folder + "/swapped");
    // The link points to a file with the same content as the one written.
    ASSERT_TRUE(QFile::link(precious, folder + "/swapped"));

    EXPECT_TRUE(removeIfUnchanged(folder + "/same", written, error));
    EXPECT_FALSE(QFileInfo::exists(folder + "/same"));
    EXPECT_FALSE(removeIfUnchanged(folder + "/changed", written, error));
    EXPECT_EQ(error, folder + "/changed: changed since it was installed");
    EXPECT_TRUE(QFileInfo::exists(folder + "/changed"));
    // A link to a file of the same content is not the file that was written.
    EXPECT_FALSE(removeIfUnchanged(folder + "/swapped", written, error));
    EXPECT_TRUE(QFileInfo(folder + "/swapped").isSymLink());
    EXPECT_EQ(fileBytes(precious), "program");
    // Already gone counts as removed.
    EXPECT_TRUE(removeIfUnchanged(folder + "/never", written, error));
}
