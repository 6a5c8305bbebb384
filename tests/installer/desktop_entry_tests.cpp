/*
 * Tests the helpers that write desktop entry files: the quoting of Exec arguments, the escaping of
 * values, and the entry text they build together.
 */
#include <gtest/gtest.h>

#include "installer/desktop_entry.h"

using namespace installer;

TEST(DesktopEntry, ExecArgumentsAreQuotedAndEscaped) {
    struct Case {
        const char* argument;
        const char* quoted;
    } cases[] = {
        {"/opt/Quenlow/Strandkeep/Strandkeep", "\"/opt/Quenlow/Strandkeep/Strandkeep\""},
        {"/home/anna/My Programs/Strandkeep", "\"/home/anna/My Programs/Strandkeep\""},
        {"/a\"b", "\"/a\\\"b\""},
        {"/a`b", "\"/a\\`b\""},
        {"/a$HOME", "\"/a\\$HOME\""},
        {"/a\\b", "\"/a\\\\b\""},
        {"/100%/x", "\"/100%%/x\""},
        {"", "\"\""},
    };
    // Quoting wraps the argument in double quotes and puts a backslash before each ", `, $ and \,
    // while % is doubled; an empty argument becomes "".
    for (const Case& c : cases) EXPECT_EQ(quoteExecArgument(c.argument), QString(c.quoted)) << c.argument;
}

TEST(DesktopEntry, ExecValueIsEscapedAgainAsAStringValue) {
    const QString entry = applicationEntry("Strandkeep", "Strandkeep", {"/opt/a\\b/Strandkeep", "--hidden"}, "/opt/a\\b/");
    // One backslash in the path: escaped once for the quoting, and each of those once more
    // for the string value.
    EXPECT_TRUE(entry.contains("Exec=\"/opt/a\\\\\\\\b/Strandkeep\" \"--hidden\"\n")) << entry.toStdString();
    // Path is not an Exec argument, so its backslash is escaped only once, as a string value.
    EXPECT_TRUE(entry.contains("Path=/opt/a\\\\b/\n"));
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\nType=Application\n"));
    EXPECT_TRUE(entry.contains("\nX-Quenlow-Installer=Strandkeep\n"));
}

TEST(DesktopEntry, ValuesEscapeLineBreaksAndTabs) {
    // Newline, tab and carriage return become \n, \t and \r, and a backslash is doubled.
    EXPECT_EQ(escapeEntryValue("a\nb\tc\rd\\e"), "a\\nb\\tc\\rd\\\\e");
}
