#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

#include "tests/common/test_support.h"
#include "tests/installer/install_fixture.h"
#include "uninstaller/relocation.h"

using namespace uninstaller;

TEST(Relocation, CopyGoesToAFreshPrivateFolderUnderTmpdir) {
    const QString original = QString::fromStdString(testing_support::freshFolder("relocate")) + "/uninstaller";
    testing_support::writeFile(original.toStdString(), "#!/bin/sh\nexit 0\n");
    QString error;
    const QString first = copyToPrivateFolder(original, error);
    const QString second = copyToPrivateFolder(original, error);
    ASSERT_FALSE(first.isEmpty()) << error.toStdString();
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_EQ(QFileInfo(first).fileName(), "uninstaller_1234_");
    EXPECT_TRUE(first.startsWith(qEnvironmentVariable("TMPDIR") + "/strandkeep-uninstall-"));
    EXPECT_EQ(installer_testing::fileBytes(first), installer_testing::fileBytes(original));
    EXPECT_TRUE(QFileInfo(first).isExecutable());
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(first).absolutePath()).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_TRUE(isRelocatedCopy(first));
    EXPECT_FALSE(isRelocatedCopy(original));
}

TEST(Relocation, CopyRemovesItsFileAndFolderAtTheEnd) {
    const QString original = QString::fromStdString(testing_support::freshFolder("relocate")) + "/uninstaller";
    testing_support::writeFile(original.toStdString(), "program");
    QString error;
    const QString copy = copyToPrivateFolder(original, error);
    ASSERT_FALSE(copy.isEmpty());
    removeOwnCopy(copy);
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(copy).absolutePath()));
    // The original is never the one removed.
    removeOwnCopy(original);
    EXPECT_TRUE(QFileInfo::exists(original));
}

TEST(Relocation, UnusableTemporaryFolderIsReported) {
    const QString original = QString::fromStdString(testing_support::freshFolder("relocate")) + "/uninstaller";
    testing_support::writeFile(original.toStdString(), "program");
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", original.toUtf8());  // a file, not a folder
    QString error;
    EXPECT_TRUE(copyToPrivateFolder(original, error).isEmpty());
    EXPECT_TRUE(error.startsWith("Unable to create a temporary folder in " + original)) << error.toStdString();
    qputenv("TMPDIR", saved);
}
