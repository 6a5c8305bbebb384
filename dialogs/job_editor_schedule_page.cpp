// The job editor's Schedule page: its controls, their enabling rule, and the copy of the page
// to and from the scheduler's schedule value.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "dialogs/Form_AddEditJobs_Main.h"
#include "dialogs/editor_support.h"
#include "ui/window_helpers.h"

using namespace dialogs;

namespace {

// Order matters here: a combo built from this list reports its month as an index from 0 to 11, and
// scheduleForm stores that index, not the text.
const QStringList kMonths = {"January", "February", "March",     "April",   "May",      "June",
                             "July",    "August",   "September", "October", "November", "December"};
// Occurrence choices for the monthly and yearly "The ..." rows. The value stored is the index,
// from 0 for first to 4 for last.
const QStringList kSections = {"first", "second", "third", "fourth", "last"};
// Day kinds for the same rows, also stored by index: 0 to 2 are the general kinds, and 3 to 9 name
// Sunday to Saturday.
const QStringList kDayKinds = {"day",    "weekday",   "weekend day", "Sunday", "Monday",
                               "Tuesday", "Wednesday", "Thursday",    "Friday", "Saturday"};

// Builds a named combo with the given items and selects current. With the default 0, every list
// starts on its first item.
QComboBox* list(const char* name, const QStringList& items, int current = 0) {
    auto* box = new QComboBox;
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    box->setCurrentIndex(current);
    return box;
}

QLineEdit* numberBox(const char* name) {
    // Every numeric box starts at "1", so a new pattern reads as every 1 day, week or month until
    // the user edits it.
    auto* edit = new QLineEdit(QStringLiteral("1"));
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFixedWidth(ui::designedSize(50));
    return edit;
}

// Radio buttons are created without a parent here. Once a panel's layout takes their row, they
// become siblings, and Qt's auto-exclusion makes each pair mutually exclusive.
QRadioButton* radio(const char* name, const QString& text, bool checked = false) {
    auto* button = new QRadioButton(text);
    button->setObjectName(QString::fromLatin1(name));
    button->setChecked(checked);
    return button;
}

QLabel* text(const QString& caption) { return new QLabel(caption); }

// Lays the widgets out left to right and ends with a stretch so they stay packed at the left edge.
// The layout has no parent until the caller adds it.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets) {
    auto* layout = new QHBoxLayout;
    for (QWidget* w : widgets) layout->addWidget(w);
    layout->addStretch(1);
    return layout;
}

// The text is copied as typed, through toRecord, with no parsing or range check here.
std::string boxText(const QLineEdit* edit) { return toRecord(edit->text()); }

}  // namespace

// Builds the Schedule tab: a manual-start box, the date, time and interval rows, then the pattern
// group that buildPatternPanels fills. The page is returned without a parent so the caller can
// place it.
QWidget* TForm_AddEditJobs::buildSchedulePage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet_Schedule"));
    auto* layout = new QVBoxLayout(page);
    cb_Disabled = new QCheckBox(QStringLiteral("Manually start and stop this job"));
    cb_Disabled->setObjectName(QStringLiteral("cb_Disabled"));
    // Checked by default, so a new job starts as manually run, and applyDisabledRule then disables
    // every scheduling control.
    cb_Disabled->setChecked(true);
    layout->addWidget(cb_Disabled);

    auto* grid = new QGridLayout;
    lb_StartDate = new QLabel(QStringLiteral("Start date:"));
    lb_StartDate->setObjectName(QStringLiteral("lb_StartDate"));
    dtp_Schedule = new QDateEdit;
    dtp_Schedule->setObjectName(QStringLiteral("dtp_Schedule"));
    // The captions are English; the date reads the same way.
    dtp_Schedule->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // Shows the full month name, the day, the year and then the weekday name, spelled in the
    // English locale set above.
    dtp_Schedule->setDisplayFormat(QStringLiteral("MMMM d, yyyy  dddd"));
    dtp_Schedule->setCalendarPopup(true);
    grid->addWidget(lb_StartDate, 0, 0);
    grid->addWidget(dtp_Schedule, 0, 1, 1, 3);

    lb_Time = new QLabel(QStringLiteral("Time:"));
    lb_Time->setObjectName(QStringLiteral("lb_Time"));
    QStringList hours, minutes;
    // Hour items run from "1" to "12", so an item's index is hour12 minus 1. Index 7 below selects
    // 8, which with minute "00" and "AM" gives a default of 8:00 AM.
    for (int h = 1; h <= 12; ++h) hours << QString::number(h);
    // Minutes are padded to two digits, so 5 becomes "05", and each item's index equals its
    // minute.
    for (int m = 0; m <= 59; ++m) minutes << QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
    cob_Time_Hour = list("cob_Time_Hour", hours, 7);
    cob_Time_Minute = list("cob_Time_Minute", minutes, 0);
    cob_Time_AMPM = list("cob_Time_AMPM", {"AM", "PM"}, 0);
    grid->addWidget(lb_Time, 1, 0);
    grid->addLayout(row({cob_Time_Hour, cob_Time_Minute, cob_Time_AMPM}), 1, 1, 1, 3);

    lb_Interval = new QLabel(QStringLiteral("Interval:"));
    lb_Interval->setObjectName(QStringLiteral("lb_Interval"));
    // The interval index, from 0 for None to 4 for Yearly, is also the pattern panel index in
    // OnIntervalChange and the value of ScheduleForm::interval. This order must match the panel
    // order in buildPatternPanels and the captions list.
    cob_Time_Interval = list("cob_Time_Interval", {"None", "Daily", "Weekly", "Monthly", "Yearly"}, 0);
    grid->addWidget(lb_Interval, 2, 0);
    grid->addLayout(row({cob_Time_Interval}), 2, 1, 1, 3);
    // Column 3 takes the spare width, so the controls above keep their natural size.
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);

    lb_IntervalPattern = new QLabel(QStringLiteral("Choose interval pattern:"));
    lb_IntervalPattern->setObjectName(QStringLiteral("lb_IntervalPattern"));
    layout->addSpacing(ui::designedSize(6));
    layout->addWidget(lb_IntervalPattern);
    GroupBox_Pattern = new QGroupBox;
    GroupBox_Pattern->setObjectName(QStringLiteral("GroupBox_Pattern"));
    auto* patternLayout = new QVBoxLayout(GroupBox_Pattern);
    // buildPatternPanels also stores the stack in pattern_Panels, which OnIntervalChange switches
    // between.
    patternLayout->addWidget(buildPatternPanels());
    lb_DST = new QLabel(QStringLiteral("* The start time will be off by one hour for one iteration if DST occurs."));
    lb_DST->setObjectName(QStringLiteral("lb_DST"));
    patternLayout->addWidget(lb_DST);
    layout->addWidget(GroupBox_Pattern);
    layout->addStretch(1);
    return page;
}

// Builds one panel per interval inside a stacked widget. Only the current panel is shown, but
// every panel keeps its widgets and values, so changing the interval does not discard what was
// typed.
QWidget* TForm_AddEditJobs::buildPatternPanels() {
    pattern_Panels = new QStackedWidget;
    pattern_Panels->setObjectName(QStringLiteral("pattern_Panels"));
    const auto panel = [](const char* name) {
        auto* w = new QWidget;
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };

    Panel_NONE = panel("Panel_NONE");
    lb_NoneText = text(QStringLiteral("Please select an Interval pattern if you wish this job to run more than one time."));
    lb_NoneText->setObjectName(QStringLiteral("lb_NoneText"));
    lb_NoneText->setWordWrap(true);
    (new QVBoxLayout(Panel_NONE))->addWidget(lb_NoneText);

    Panel_Daily = panel("Panel_Daily");
    // "Every N day (s)" is checked by default, and its sibling "Every day" below starts unchecked.
    rb_Daily_EveryDays = radio("rb_Daily_EveryDays", QStringLiteral("Every"), true);
    eb_Daily_EveryDay = numberBox("eb_Daily_EveryDay");
    // Limits the text to five characters, which is at most 99999 when only digits are typed.
    eb_Daily_EveryDay->setMaxLength(5);
    rb_Daily_EveryDay = radio("rb_Daily_EveryDay", QStringLiteral("Every day"));
    auto* daily = new QVBoxLayout(Panel_Daily);
    daily->addLayout(row({rb_Daily_EveryDays, eb_Daily_EveryDay, text(QStringLiteral("day (s)"))}));
    daily->addLayout(row({rb_Daily_EveryDay}));
    daily->addStretch(1);

    Panel_Weekly = panel("Panel_Weekly");
    eb_Weekly_EveryWeek = numberBox("eb_Weekly_EveryWeek");
    auto* weekly = new QVBoxLayout(Panel_Weekly);
    weekly->addLayout(row({text(QStringLiteral("Recur every")), eb_Weekly_EveryWeek, text(QStringLiteral("week (s) on:"))}));
    // Index 0 is Sunday. cb_Weekly follows the same order, and scheduleForm copies it into
    // weekDays by index.
    const char* dayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    auto* days = new QGridLayout;
    for (int d = 0; d < 7; ++d) {
        cb_Weekly[static_cast<std::size_t>(d)] = new QCheckBox(QString::fromLatin1(dayNames[d]));
        cb_Weekly[static_cast<std::size_t>(d)]->setObjectName(QStringLiteral("cb_Weekly_") + QString::fromLatin1(dayNames[d]));
        // Places four boxes per row: Sunday to Wednesday in row 0 and Thursday to Saturday in row
        // 1. For example, d = 5 (Friday) goes to row 1, column 1.
        days->addWidget(cb_Weekly[static_cast<std::size_t>(d)], d / 4, d % 4);
    }
    weekly->addLayout(days);
    weekly->addStretch(1);

    Panel_Monthly = panel("Panel_Monthly");
    // Monthly offers two exclusive rows. The first, checked by default, is a day number every N
    // months; the second is an occurrence and day kind every N months, with its own count box.
    rb_Monthly_DayEveryMonths = radio("rb_Monthly_DayEveryMonths", QStringLiteral("Day"), true);
    eb_Monthly_MonthDay = numberBox("eb_Monthly_MonthDay");
    eb_Monthly_EveryMonth = numberBox("eb_Monthly_EveryMonth");
    rb_Monthly_WhichDayEveryMonths = radio("rb_Monthly_WhichDayEveryMonths", QStringLiteral("The"));
    cb_Monthly_MonthSection = list("cb_Monthly_MonthSection", kSections);
    cb_Monthly_TypeDay = list("cb_Monthly_TypeDay", kDayKinds);
    eb_Monthly2_EveryMonth = numberBox("eb_Monthly2_EveryMonth");
    auto* monthly = new QVBoxLayout(Panel_Monthly);
    monthly->addLayout(row({rb_Monthly_DayEveryMonths, eb_Monthly_MonthDay, text(QStringLiteral("of every")),
                            eb_Monthly_EveryMonth, text(QStringLiteral("month (s)"))}));
    monthly->addLayout(row({rb_Monthly_WhichDayEveryMonths, cb_Monthly_MonthSection, cb_Monthly_TypeDay,
                            text(QStringLiteral("of every")), eb_Monthly2_EveryMonth, text(QStringLiteral("month"))}));
    monthly->addStretch(1);

    Panel_Yearly = panel("Panel_Yearly");
    // Yearly follows the Monthly layout: a month and day number, checked by default, or an
    // occurrence and day kind of a chosen month.
    rb_Yearly_Month_Day = radio("rb_Yearly_Month_Day", QStringLiteral("Every"), true);
    cb_Yearly_Month = list("cb_Yearly_Month", kMonths);
    eb_Yearly_MonthDay = numberBox("eb_Yearly_MonthDay");
    rb_Yearly_WhichMonth_Day = radio("rb_Yearly_WhichMonth_Day", QStringLiteral("The"));
    cb_Yearly_MonthSection = list("cb_Yearly_MonthSection", kSections);
    cb_Yearly_TypeDay = list("cb_Yearly_TypeDay", kDayKinds);
    cb_Yearly2_Month = list("cb_Yearly2_Month", kMonths);
    auto* yearly = new QVBoxLayout(Panel_Yearly);
    yearly->addLayout(row({rb_Yearly_Month_Day, cb_Yearly_Month, eb_Yearly_MonthDay}));
    yearly->addLayout(row({rb_Yearly_WhichMonth_Day, cb_Yearly_MonthSection, cb_Yearly_TypeDay,
                           text(QStringLiteral("of")), cb_Yearly2_Month}));
    yearly->addStretch(1);

    // The order of insertion fixes the stack indices 0 to 4, which match the interval items None
    // to Yearly.
    for (QWidget* p : {Panel_NONE, Panel_Daily, Panel_Weekly, Panel_Monthly, Panel_Yearly}) pattern_Panels->addWidget(p);
    return pattern_Panels;
}

void TForm_AddEditJobs::applyDisabledRule() {
    // Scheduling controls are enabled only while the manual-start box is unchecked.
    const bool on = !cb_Disabled->isChecked();
    // Panel_NONE is not scanned below, so its label is listed here directly. lb_DST and the
    // pattern group box are left as they are.
    for (QWidget* w : std::initializer_list<QWidget*>{lb_StartDate, lb_Time, lb_Interval, dtp_Schedule, cob_Time_Hour,
                                                      cob_Time_Minute, cob_Time_AMPM, cob_Time_Interval,
                                                      lb_IntervalPattern, lb_NoneText})
        w->setEnabled(on);
    for (QWidget* p : {Panel_Daily, Panel_Weekly, Panel_Monthly, Panel_Yearly}) {
        // findChildren searches recursively, so it reaches the radio buttons, the check boxes and
        // the plain labels made by text(), as well as the inputs.
        for (QWidget* w : p->findChildren<QWidget*>()) {
            // Line edits and combos go through setEditEnabled instead of setEnabled, while every
            // other child is toggled directly.
            if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w))
                setEditEnabled(w, on);
            else
                w->setEnabled(on);
        }
    }
}

void TForm_AddEditJobs::OnIntervalChange() {
    // The interval combo is passed to OnChangeOccur before the panel is switched.
    OnChangeOccur(cob_Time_Interval);
    static const char* const captions[] = {" Choose interval pattern: ", " Daily interval pattern: ",
                                           " Weekly interval pattern: ", " Monthly interval pattern: ",
                                           " Yearly interval pattern: "};
    const int item = cob_Time_Interval->currentIndex();
    // An index of -1 or above 4 leaves the current panel and caption unchanged, which also keeps
    // captions[item] within range.
    if (item < 0 || item > 4) return;
    pattern_Panels->setCurrentIndex(item);
    lb_IntervalPattern->setText(QString::fromLatin1(captions[item]));
}

// Reads the whole pattern from the widgets, plus the job name from eb_JOBName. Every panel is
// read, not only the one on show.
scheduler::ScheduleForm TForm_AddEditJobs::scheduleForm() const {
    scheduler::ScheduleForm f;
    f.jobName = toRecord(eb_JOBName->text());
    f.interval = cob_Time_Interval->currentIndex();
    // True only when the "Every day" radio is checked; otherwise the "Every N day (s)" row
    // applies.
    f.dailyEveryDay = rb_Daily_EveryDay->isChecked();
    f.dailyDays = boxText(eb_Daily_EveryDay);
    f.weeklyWeeks = boxText(eb_Weekly_EveryWeek);
    for (std::size_t d = 0; d < 7; ++d) f.weekDays[d] = cb_Weekly[d]->isChecked();
    // Taken as the negation of the second radio. Because the two are exclusive, true means the
    // day-number row is chosen.
    f.monthlyByDay = !rb_Monthly_WhichDayEveryMonths->isChecked();
    f.monthlyDay = boxText(eb_Monthly_MonthDay);
    f.monthlyMonths = boxText(eb_Monthly_EveryMonth);
    f.monthlyOccurrence = cb_Monthly_MonthSection->currentIndex();
    f.monthlyDayKind = cb_Monthly_TypeDay->currentIndex();
    f.monthlyMonths2 = boxText(eb_Monthly2_EveryMonth);
    // Uses the same negation rule as monthlyByDay, for the yearly pair of radios.
    f.yearlyByDay = !rb_Yearly_WhichMonth_Day->isChecked();
    f.yearlyMonth = cb_Yearly_Month->currentIndex();
    f.yearlyDay = boxText(eb_Yearly_MonthDay);
    f.yearlyOccurrence = cb_Yearly_MonthSection->currentIndex();
    f.yearlyDayKind = cb_Yearly_TypeDay->currentIndex();
    f.yearlyMonth2 = cb_Yearly2_Month->currentIndex();
    return f;
}

// Fills the pattern widgets from a saved form. The date, time and manual-start controls are not
// set here.
void TForm_AddEditJobs::showScheduleForm(const scheduler::ScheduleForm& f) {
    // An out-of-range index falls back to item 0. For example, an interval of 7 against 5 items
    // selects None.
    const auto index = [](QComboBox* box, int i) { box->setCurrentIndex(i >= 0 && i < box->count() ? i : 0); };
    // After the interval, each radio pair is set by checking only one button, and auto-exclusion
    // among siblings clears the other.
    index(cob_Time_Interval, f.interval);
    (f.dailyEveryDay ? rb_Daily_EveryDay : rb_Daily_EveryDays)->setChecked(true);
    eb_Daily_EveryDay->setText(fromRecord(f.dailyDays));
    eb_Weekly_EveryWeek->setText(fromRecord(f.weeklyWeeks));
    // weekDays is read by index, from 0 for Sunday to 6 for Saturday, matching cb_Weekly.
    for (std::size_t d = 0; d < 7; ++d) cb_Weekly[d]->setChecked(f.weekDays[d]);
    (f.monthlyByDay ? rb_Monthly_DayEveryMonths : rb_Monthly_WhichDayEveryMonths)->setChecked(true);
    eb_Monthly_MonthDay->setText(fromRecord(f.monthlyDay));
    eb_Monthly_EveryMonth->setText(fromRecord(f.monthlyMonths));
    index(cb_Monthly_MonthSection, f.monthlyOccurrence);
    index(cb_Monthly_TypeDay, f.monthlyDayKind);
    eb_Monthly2_EveryMonth->setText(fromRecord(f.monthlyMonths2));
    (f.yearlyByDay ? rb_Yearly_Month_Day : rb_Yearly_WhichMonth_Day)->setChecked(true);
    index(cb_Yearly_Month, f.yearlyMonth);
    eb_Yearly_MonthDay->setText(fromRecord(f.yearlyDay));
    index(cb_Yearly_MonthSection, f.yearlyOccurrence);
    index(cb_Yearly_TypeDay, f.yearlyDayKind);
    index(cb_Yearly2_Month, f.yearlyMonth2);
}
