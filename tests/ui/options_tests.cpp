/*
 * Tests for the settings file and option loading: where the user file lies, its permissions,
 * defaults when nothing is stored, the sizer's range rule, a save and load round trip under
 * registry-style names, empty strings reading as defaults, and a failing write. Before each case,
 * init deletes the user file, so every case starts with nothing stored. Permission checks use
 * umask, stat and chmod from sys/stat.h.
 */
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "tests/window_common/window_test.h"
#include "ui/options.h"
#include "ui/settings.h"

class OptionsTests : public QObject {
    Q_OBJECT

private slots:
    // fileName gives the path without creating the file, as the permission test checks.
    void init() { QFile::remove(ui::Settings().fileName()); }

    void userFileLiesInTheConfigurationFolder() {
        // The path comes from XDG_CONFIG_HOME, so the test environment must set that variable.
        const QString expected = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Quenlow/Strandkeep.ini";
        QCOMPARE(ui::Settings().fileName(), expected);
    }

    void theUserFileIsTheOwnersAloneWhateverTheUmask() {
        // With a 022 umask a new file would normally be 0644. The check below shows the settings
        // file is 0600 anyway.
        const mode_t previousMask = ::umask(022);
        const QString path = ui::Settings().fileName();
        QVERIFY2(!QFileInfo::exists(path), "nothing is created by reading");
        QVERIFY(ui::Settings().writeRegDword("Option_ShowToolbar", 1));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0600);
        // A looser file of an earlier release is tightened when it is opened.
        ::chmod(QFile::encodeName(path).constData(), 0644);
        // Reading the value back returns 1 and also tightens the loosened file back to 0600.
        QCOMPARE(ui::Settings().readRegDword("Option_ShowToolbar", 0), 1u);
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0600);
        ::umask(previousMask);
    }

    void defaultsWhenNothingIsStored() {
        ui::Options o;
        // The fields are preset to -1 so the test shows that loadOptions overwrites each one with
        // its default instead of leaving it as it was.
        o.SizerLeftPane = -1;
        o.ShowToolbar = o.ShowStatusbar = o.FullRowSelect = o.SortDirection = -1;
        ui::loadOptions(ui::Settings(), o);
        QCOMPARE(o.SizerLeftPane, 130);
        QCOMPARE(o.SortColumn, QString("Type"));
        QCOMPARE(o.SortDirection, 2);
        QCOMPARE(o.ShowToolbar, 1);
        QCOMPARE(o.ShowStatusbar, 1);
        QCOMPARE(o.FullRowSelect, 1);
    }

    // Values below 50, text that is not a number, and values beyond int range all give 130. 50 is
    // the lowest value kept. 2147483648 is INT_MAX + 1.
    void sizerBelowFiftyBecomes130_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("20") << "20" << 130;
        QTest::newRow("49") << "49" << 130;
        QTest::newRow("50") << "50" << 50;
        QTest::newRow("400") << "400" << 400;
        QTest::newRow("not a number") << "tall" << 130;
        // Edited settings: a value that would overflow the window's sums.
        QTest::newRow("2147483648") << "2147483648" << 130;
        QTest::newRow("4294967295") << "4294967295" << 130;
    }
    void sizerBelowFiftyBecomes130() {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        ui::Settings s;
        // The value is written as a string so that non-numeric and out-of-range text can be
        // stored.
        QVERIFY(s.writeRegString("Option_SizerLeftPane", stored));
        ui::Options o;
        ui::loadOptions(s, o);
        QCOMPARE(o.SizerLeftPane, expected);
    }

    void saveThenLoadKeepsEveryField() {
        ui::Options out;
        out.SizerLeftPane = 222;
        // A non-ASCII column name checks that text survives the round trip.
        out.SortColumn = QString::fromUtf8("Größe");
        out.SortDirection = 1;
        out.ShowToolbar = 0;
        out.ShowStatusbar = 0;
        out.FullRowSelect = 0;
        ui::Settings writer;
        QVERIFY(ui::saveOptions(writer, out));
        // The options are loaded through a fresh Settings object, not through the writer.
        ui::Options in;
        ui::loadOptions(ui::Settings(), in);
        QCOMPARE(in.SizerLeftPane, 222);
        QCOMPARE(in.SortColumn, out.SortColumn);
        QCOMPARE(in.SortDirection, 1);
        QCOMPARE(in.ShowToolbar, 0);
        QCOMPARE(in.ShowStatusbar, 0);
        QCOMPARE(in.FullRowSelect, 0);
        // The value names are the registry's.
        ui::Settings reader;
        for (const char* name : {"Option_SizerLeftPane", "Option_SortColumn", "Option_SortDirection", "Option_ShowToolbar",
                                 "Option_ShowStatusbar", "Option_FullRowSelect"})
            QVERIFY2(reader.contains(name), name);
    }

    void emptyStringReadsAsDefault() {
        ui::Settings s;
        // An empty stored string is treated as nothing stored, so the default "Type" comes back.
        QVERIFY(s.writeRegString("Option_SortColumn", ""));
        QCOMPARE(s.readRegString("Option_SortColumn", "Type"), QString("Type"));
    }

    void writeToAnUnwritableFileFails() {
        const QString folder = qEnvironmentVariable("TMPDIR") + "/locked";
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        ui::Settings s = ui::Settings::atPath(folder + "/sub/x.ini");
        // With rights that override folder permissions the write could succeed, so the case is
        // skipped.
        if (QFileInfo(folder).isWritable()) QSKIP("running with rights that ignore folder permissions");
        QVERIFY(!s.writeRegDword("Option_ShowToolbar", 1));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

STRANDKEEP_WINDOW_TEST(OptionsTests)
#include "options_tests.moc"
