/*
 * Checks the recurrence block codec, the schedule form validator, and the usability check on
 * stored blocks. EncodeRecurrence turns a ScheduleForm and its chosen page into a comma-separated
 * block, and DecodeRecurrence fills a form back from one. ValidateSchedule decides whether a form
 * may be saved and, if not, which page, message and controls to point at. RecurrenceBlockUsable
 * says whether a stored block can be computed into a next run. The last validation test ties these
 * together: every form that validates, even at the largest accepted counts, must encode to a
 * usable block.
 */
#include <gtest/gtest.h>

#include "scheduler/recurrence.h"

using scheduler::ScheduleForm;

// Each form must encode to its exact block, decode back to the same interval, and re-encode to the
// same block. The everyDay form is the exception, because its day count is dropped.
TEST(RecurrenceCodec, EncodesEveryPatternAndDecodesItBack) {
    ScheduleForm weekly;
    weekly.interval = 2;
    weekly.weeklyWeeks = "2";
    weekly.weekDays = {false, true, false, false, false, true, false};
    ScheduleForm lastWeekday;
    lastWeekday.interval = 3;
    lastWeekday.monthlyByDay = false;
    lastWeekday.monthlyOccurrence = 4;
    lastWeekday.monthlyDayKind = 1;
    lastWeekday.monthlyMonths2 = "3";
    ScheduleForm day31;
    day31.interval = 3;
    day31.monthlyDay = "31";
    ScheduleForm feb29;
    feb29.interval = 4;
    // The form counts months from zero while the block holds the calendar month: 1 here encodes as
    // 2 in "1,0,0,4,0,2,29".
    feb29.yearlyMonth = 1;
    feb29.yearlyDay = "29";
    ScheduleForm firstMondaySeptember;
    firstMondaySeptember.interval = 4;
    firstMondaySeptember.yearlyByDay = false;
    firstMondaySeptember.yearlyDayKind = 4;
    // Likewise 8 encodes as 9 in "1,0,0,4,1,0,4,9".
    firstMondaySeptember.yearlyMonth2 = 8;
    ScheduleForm everyDay;
    everyDay.interval = 1;
    everyDay.dailyEveryDay = true;
    // The count 7 is set alongside dailyEveryDay to show that the count is ignored: the block is
    // "1,0,0,1,1,1" and decoding gives back "1".
    everyDay.dailyDays = "7";
    ScheduleForm everyThird;
    everyThird.interval = 1;
    // The count is carried as text, so its leading zero survives into the block "1,0,0,1,0,03".
    everyThird.dailyDays = "03";

    // A default form has interval 0 and encodes to the bare "0".
    const std::pair<ScheduleForm, const char*> cases[] = {
        {weekly, "1,0,0,2,0,2,0,1,0,0,0,1,0"},    {lastWeekday, "1,0,0,3,1,4,1,3"},
        {day31, "1,0,0,3,0,31,1"},                {feb29, "1,0,0,4,0,2,29"},
        {firstMondaySeptember, "1,0,0,4,1,0,4,9"}, {everyDay, "1,0,0,1,1,1"},
        {everyThird, "1,0,0,1,0,03"},             {ScheduleForm{}, "0"},
    };
    for (const auto& [form, block] : cases) {
        EXPECT_EQ(scheduler::EncodeRecurrence(form, form.interval), block);
        ScheduleForm decoded;
        scheduler::DecodeRecurrence(block, decoded);
        EXPECT_EQ(decoded.interval, form.interval) << block;
        // A decoded everyDay form re-encodes to the normalized block, not to a block carrying its
        // original count.
        EXPECT_EQ(scheduler::EncodeRecurrence(decoded, decoded.interval), form.interval == 1 && form.dailyEveryDay
                                                                              ? "1,0,0,1,1,1"
                                                                              : std::string(block))
            << block;
    }
    ScheduleForm decoded;
    scheduler::DecodeRecurrence("1,0,0,1,1,1", decoded);
    EXPECT_TRUE(decoded.dailyEveryDay);
    EXPECT_EQ(decoded.dailyDays, "1");
}

// An option the decoder does not recognize still sets the interval but leaves the page's fields at
// their defaults. The bare "0" sets interval 0 and leaves every other field untouched, including a
// dailyDays value set beforehand.
TEST(RecurrenceCodec, DecodingUnknownOptionsLeavesDefaults) {
    ScheduleForm form;
    scheduler::DecodeRecurrence("1,0,0,3,7,15,2", form);
    EXPECT_EQ(form.interval, 3);
    EXPECT_EQ(form.monthlyDay, "1");
    EXPECT_TRUE(form.monthlyByDay);
    ScheduleForm none;
    none.dailyDays = "9";
    scheduler::DecodeRecurrence("0", none);
    EXPECT_EQ(none.interval, 0);
    EXPECT_EQ(none.dailyDays, "9");
}

// Each case starts from a form that is otherwise valid, named "Job", and changes one thing. The
// check must fail and name the page, message, control to flash and control to focus, with empty
// strings where there are none.
TEST(ScheduleValidation, MessagesPagesAndControls) {
    struct Case {
        const char* what;
        void (*setup)(ScheduleForm&);
        const char* page;
        const char* message;
        const char* flash;
        const char* focus;
    };
    const Case cases[] = {
        {"blank name", [](ScheduleForm& f) { f.jobName = " \t"; }, "General", "JOB name must not be blank.", "eb_JOBName", ""},
        {"daily zero", [](ScheduleForm& f) { f.interval = 1; f.dailyDays = "0"; }, "Schedule", "The number of days of the daily schedule is not a valid number.", "", ""},
        {"daily text", [](ScheduleForm& f) { f.interval = 1; f.dailyDays = "x"; }, "Schedule", "The number of days of the daily schedule is not a valid number.", "", ""},
        {"weekly zero", [](ScheduleForm& f) { f.interval = 2; f.weeklyWeeks = "0"; f.weekDays[1] = true; }, "Schedule",
         "The number of weeks of the weekly schedule is not a valid number.", "", ""},
        {"weekly text", [](ScheduleForm& f) { f.interval = 2; f.weeklyWeeks = "x"; }, "Schedule", "The number of weeks of the weekly schedule is not a valid number.", "", ""},
        {"weekly no day", [](ScheduleForm& f) { f.interval = 2; }, "Schedule",
         "You must check at least one day for a weekly occurrence.", "", "cb_Weekly_Sunday"},
        {"monthly text", [](ScheduleForm& f) { f.interval = 3; f.monthlyMonths2 = "two"; }, "Schedule",
         "Invalid data for the monthly occurrence.", "", ""},
        {"monthly zero", [](ScheduleForm& f) { f.interval = 3; f.monthlyMonths = "0"; }, "Schedule",
         "Please enter a number greater than 0.", "", ""},
        {"monthly 32", [](ScheduleForm& f) { f.interval = 3; f.monthlyDay = "32"; }, "Schedule",
         "Please enter a day at least 1 or at most 31.", "", "eb_Monthly_MonthDay"},
        {"yearly 0", [](ScheduleForm& f) { f.interval = 4; f.yearlyDay = "0"; }, "Schedule",
         "Please enter a day at least 1 or at most 31.", "", "eb_Yearly_MonthDay"},
        // Beyond what a stored block may hold: refused here rather than disabling the job later.
        {"daily above the limit", [](ScheduleForm& f) { f.interval = 1; f.dailyDays = "1000001"; }, "Schedule",
         "The number of days of the daily schedule is not a valid number.", "", ""},
        {"daily beyond 64 bits", [](ScheduleForm& f) { f.interval = 1; f.dailyDays = "99999999999999999999"; }, "Schedule",
         "The number of days of the daily schedule is not a valid number.", "", ""},
        {"weekly above the limit", [](ScheduleForm& f) { f.interval = 2; f.weeklyWeeks = "2000000"; f.weekDays[1] = true; },
         "Schedule", "The number of weeks of the weekly schedule is not a valid number.", "", ""},
        {"monthly above the limit", [](ScheduleForm& f) { f.interval = 3; f.monthlyMonths = "1000001"; }, "Schedule",
         "Invalid data for the monthly occurrence.", "", ""},
        {"monthly kind out of range", [](ScheduleForm& f) { f.interval = 3; f.monthlyByDay = false; f.monthlyDayKind = 10; },
         "Schedule", "Invalid data for the monthly occurrence.", "", ""},
        {"yearly month out of range", [](ScheduleForm& f) { f.interval = 4; f.yearlyByDay = false; f.yearlyMonth2 = 12; },
         "Schedule", "Invalid data for the yearly occurrence.", "", ""},
    };
    // Each case builds a fresh form so that one case's changes cannot leak into the next.
    for (const Case& c : cases) {
        ScheduleForm form;
        form.jobName = "Job";
        c.setup(form);
        const auto check = scheduler::ValidateSchedule(form);
        EXPECT_FALSE(check.ok) << c.what;
        EXPECT_EQ(check.page, c.page) << c.what;
        EXPECT_EQ(check.message, c.message) << c.what;
        EXPECT_EQ(check.flashControl, c.flash) << c.what;
        EXPECT_EQ(check.focusControl, c.focus) << c.what;
    }
}

// Accepted forms: surrounding spaces are trimmed before encoding, and a monthly day above 28
// passes with a warning about short months.
TEST(ScheduleValidation, AcceptsTrimsAndWarnsOfShortMonths) {
    ScheduleForm daily;
    daily.jobName = "Job";
    daily.interval = 1;
    daily.dailyDays = " 3 ";
    EXPECT_TRUE(scheduler::ValidateSchedule(daily).ok);
    // " 3 " is stored as 3, with no spaces in the block.
    EXPECT_EQ(scheduler::EncodeRecurrence(daily, 1), "1,0,0,1,0,3");

    ScheduleForm monthly;
    monthly.jobName = "Job";
    monthly.interval = 3;
    monthly.monthlyDay = "31";
    const auto check = scheduler::ValidateSchedule(monthly);
    EXPECT_TRUE(check.ok);
    EXPECT_TRUE(check.shortMonthWarning);
    monthly.monthlyDay = "28";
    // Day 28 exists in every month, so it gives no warning; day 31 does.
    EXPECT_FALSE(scheduler::ValidateSchedule(monthly).shortMonthWarning);

    // With interval 0 no page is chosen, so the garbage daily count is never examined.
    ScheduleForm none;
    none.jobName = "Job";
    none.dailyDays = "garbage";  // other panels are not checked
    EXPECT_TRUE(scheduler::ValidateSchedule(none).ok);

    // Every page accepted encodes to a block the next start can use, up to the limit itself.
    for (int interval = 1; interval <= 4; ++interval) {
        // Both values of second cover the two options of every page. The counts sit at 1000000,
        // the largest accepted (1000001 is refused above), together with Saturday, the last
        // occurrence, the largest kind and the last month index.
        for (bool second : {false, true}) {
            ScheduleForm f;
            f.jobName = "Job";
            f.interval = interval;
            f.dailyEveryDay = second;
            f.dailyDays = f.weeklyWeeks = f.monthlyMonths = f.monthlyMonths2 = "1000000";
            f.weekDays[6] = true;
            f.monthlyByDay = f.yearlyByDay = !second;
            f.monthlyOccurrence = f.yearlyOccurrence = 4;
            f.monthlyDayKind = f.yearlyDayKind = 9;
            f.yearlyMonth = f.yearlyMonth2 = 11;
            ASSERT_TRUE(scheduler::ValidateSchedule(f).ok) << interval << second;
            // The validator and the usability check must agree at the limit, or a saved job could
            // be disabled later.
            EXPECT_TRUE(scheduler::RecurrenceBlockUsable(scheduler::EncodeRecurrence(f, interval))) << interval << second;
        }
    }
}

// The table pairs each valid shape of every page with breakages. These include interval 0, a zero,
// text or negative count, a truncated block, a weekly block with no day checked, day 32, month 13,
// an unknown page or option, and the empty string.
TEST(RecurrenceBlocks, OnlyComputableBlocksAreUsable) {
    const std::pair<const char*, bool> cases[] = {
        {"1,0,0,1,0,2", true},          {"1,0,0,1,1,1", true},           {"1,0,0,2,0,1,0,1,0,0,0,0,0", true},
        {"1,0,0,3,0,31,1", true},       {"1,0,0,3,1,4,9,2", true},       {"1,0,0,4,0,12,31", true},
        {"1,0,0,4,1,4,9,12", true},     {"0", false},                    {"1,0,0,1,0,0", false},
        {"1,0,0,1,0,x", false},         {"1,0,0,1,0", false},            {"1,0,0,2,0,1,0,0,0,0,0,0,0", false},
        {"1,0,0,2,0,1,0,1", false},     {"1,0,0,3,0,32,1", false},       {"1,0,0,3,0,5,0", false},
        {"1,0,0,3,1,5,1,1", false},     {"1,0,0,3,1,0,10,1", false},     {"1,0,0,4,0,13,1", false},
        {"1,0,0,4,1,0,1,0", false},     {"1,0,0,5,0,1", false},          {"1,0,0,1,2,1", false},
        {"", false},                    {"1,0,0,1,0,-1", false},
    };
    for (auto& [block, usable] : cases) EXPECT_EQ(scheduler::RecurrenceBlockUsable(block), usable) << block;
}
