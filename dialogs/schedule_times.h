#pragma once

#include <cstdint>
#include <string>

class QDate;

namespace dialogs {

// The hour on the 24-hour clock from the editor's hour list ("1" to "12") and AM/PM list:
// 12 AM is 0, 12 PM is 12, 1 PM is 13.
int hourOf24(int hour12, bool pm);

// The reverse, for showing a stored start: the hour list's value (1 to 12) and AM/PM.
void hourOf12(int hour24, int& hour12, bool& pm);

// The start of a job: the local date at hour and minute, seconds 0, with the daylight saving
// of that date.
std::int64_t startTime(const QDate& date, int hour24, int minute);

// The local date of a time value.
QDate localDate(std::int64_t time);

// The next run an editor stores with a start: the start itself for a one-time job (pattern 0)
// and for a start still ahead; for a recurring job whose start has passed, the first
// occurrence not earlier than now by the scheduler's rules, so an edit sets off no catch-up
// runs. A block the rules cannot answer gives the start.
std::int64_t nextRunForStart(std::int64_t start, int pattern, const std::string& block, std::int64_t now);

}  // namespace dialogs
