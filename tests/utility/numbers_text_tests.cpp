/*
 * Checks QUTILITY's number and text helpers against fixed input and expected output pairs: byte
 * counts shown as KB, MB or GB, digit grouping, number parsing and checks, flag texts,
 * elapsed-time texts, trimming, upper-casing, replacement and delimited field lookup. Each table
 * test streams its input after a failure, so the failing case is named in the output.
 */
#include <gtest/gtest.h>

#include "utility/qutility.h"

using utility::QUTILITY;

TEST(SizeText, StepsAndRounding) {
    const QUTILITY u;
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0"},          {1, "1 KB"},         {1000, "1 KB"},       {1001, "0 KB"},
        {1024, "1 KB"},    {999999, "976 KB"},  {1000000, "1 MB"},    {999999999, "999 MB"},
        {1000000000, "1 GB"}, {2500000000ULL, "2 GB"},
    };
    // 999999 bytes expects 976 KB, which is 999999 / 1024 truncated, while the MB and GB steps
    // count in powers of ten and also truncate: 2500000000 gives 2 GB.
    for (auto& [bytes, text] : cases) EXPECT_EQ(u.sizeText(bytes), text) << bytes;
}

TEST(GroupDigits, OnlyFourToEightDigitsAreGrouped) {
    const QUTILITY u;
    const std::pair<const char*, const char*> cases[] = {
        {"123", "123"},         {"1234", "1,234"},           {"12345", "12,345"},
        {"123456", "123,456"},  {"1234567", "1,234,567"},    {"12345678", "12,345,678"},
        {"123456789", "123456789"}, {"0", "0"},
    };
    // Numbers of three digits or fewer, and of nine or more, come back unchanged; only four to
    // eight digits get commas.
    for (auto& [in, out] : cases) EXPECT_EQ(u.groupDigits(in), out) << in;
}

TEST(NumberReading, TextToInt64AndIsNumber) {
    const QUTILITY u;
    EXPECT_EQ(u.textToInt64("  42xyz"), 42);
    EXPECT_EQ(u.textToInt64("-7"), -7);
    EXPECT_EQ(u.textToInt64("abc"), 0);
    // The error text that getFields returns is read as 0, like any text without leading digits.
    EXPECT_EQ(u.textToInt64("error_getFields()"), 0);
    const std::pair<const char*, bool> cases[] = {
        {"12", true}, {"-12", true}, {"02", true}, {"12a", false}, {"", false}, {"-", false}, {"12 ", false},
    };
    // isNumber wants an optional minus followed only by digits: leading zeros pass, while a lone
    // minus, an empty text or a trailing space fail.
    for (auto& [text, number] : cases) EXPECT_EQ(u.isNumber(text), number) << '"' << text << '"';
}

TEST(Flags, TextToBoolIsFalseOnlyForZero) {
    const QUTILITY u;
    EXPECT_FALSE(u.textToBool("0"));
    // Only the exact text "0" is false, so an empty text, "00" and getFields' error text all read
    // as true.
    EXPECT_TRUE(u.textToBool(""));
    EXPECT_TRUE(u.textToBool("00"));
    EXPECT_TRUE(u.textToBool("error_getFields()"));
    EXPECT_EQ(u.boolToText(true), "1");
    EXPECT_EQ(u.boolToText(false), "0");
    EXPECT_EQ(u.u64ToText(0), "0");
    EXPECT_EQ(u.u64ToText(18446744073709551615ULL), "18446744073709551615");
}

TEST(ElapsedText, SplitsIntoDaysHoursMinutesSeconds) {
    const QUTILITY u;
    EXPECT_EQ(u.elapsedText(100, 100), "Days: 0, Hours: 0, Minutes: 0, Seconds: 0");
    // 3725 seconds is 3600 + 120 + 5, so one hour, two minutes and five seconds.
    EXPECT_EQ(u.elapsedText(0, 3725), "Days: 0, Hours: 1, Minutes: 2, Seconds: 5");
    // In the wrap case below, 0 - 1 as an unsigned 32-bit count is 4294967295; 49710 days take
    // 4294944000 of it, and the remaining 23295 seconds are 6 hours, 28 minutes and 15 seconds.
    EXPECT_EQ(u.elapsedText(0, 2 * 86400 + 59), "Days: 2, Hours: 0, Minutes: 0, Seconds: 59");
    // An end before the start wraps as an unsigned 32-bit count.
    EXPECT_EQ(u.elapsedText(1, 0), "Days: 49710, Hours: 6, Minutes: 28, Seconds: 15");
}

TEST(TextEditing, TrimCaseReplaceAndFields) {
    const QUTILITY u;
    // Trimming removes the listed control characters and spaces at both ends but keeps the 0x1f
    // byte at the front.
    EXPECT_EQ(u.trimText("\x1f" "abc\t\r"), "\x1f" "abc");
    EXPECT_EQ(u.trimText("\a\b\t\n\v\f\r x \r"), "x");
    EXPECT_EQ(u.trimText("\xc2\xa0x"), "\xc2\xa0x");  // a no-break space stays
    EXPECT_EQ(u.toUpperCopy("abc/\xc3\xa9z"), "ABC/\xc3\xa9Z");
    // A replacement that contains the searched text is not searched again, and an empty search
    // text leaves the text unchanged.
    EXPECT_EQ(u.replaceAll("ab", "ab", "abab"), "abab");
    EXPECT_EQ(u.replaceAll("a:b:c", ":", ""), "abc");
    EXPECT_EQ(u.replaceAll("abc", "", "x"), "abc");
    // Field numbers start at 1 and empty fields count. Number 0, or one past the last field, gives
    // the error text instead of an empty field. Every character of the delimiter text separates
    // fields.
    EXPECT_EQ(u.getFields("a,,b", ",", 2), "");
    EXPECT_EQ(u.getFields("a,,b", ",", 3), "b");
    EXPECT_EQ(u.getFields("a,,b", ",", 4), "error_getFields()");
    EXPECT_EQ(u.getFields("a,,b", ",", 0), "error_getFields()");
    EXPECT_EQ(u.getFields(",a", ",", 1), "");
    EXPECT_EQ(u.getFields("a,", ",", 2), "");
    EXPECT_EQ(u.getFields("abc", ",", 1), "abc");
    EXPECT_EQ(u.getFields("a;b,c", ",;", 3), "c");
}
