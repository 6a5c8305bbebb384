/*
 * Number and size text helpers of QUTILITY; sharedUtility hands out one const instance made on its
 * first call.
 */
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "utility/qutility.h"

namespace utility {

QUTILITY::QUTILITY() = default;

const QUTILITY& sharedUtility() {
    static const QUTILITY instance;
    return instance;
}

std::string QUTILITY::u64ToText(std::uint64_t value) const {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%" PRIu64, value);
    return buffer;
}

std::int64_t QUTILITY::textToInt64(const std::string& text) const {
    // strtoll yields 0 for text without digits, ignores trailing characters and clamps
    // out-of-range values to the int64 limits.
    return static_cast<std::int64_t>(std::strtoll(text.c_str(), nullptr, 10));
}

bool QUTILITY::isNumber(const std::string& text) const {
    if (text.empty()) return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    std::strtoll(begin, &end, 10);
    if (end == begin) return false;  // no digit at all
    // The whole text must be read: "12a" fails, while leading spaces and a sign pass, and an
    // out-of-range number passes too since only the end position decides.
    return static_cast<std::size_t>(end - begin) == text.size();
}

// Any text but "0" is true, the empty text included.
bool QUTILITY::textToBool(const std::string& text) const { return text != "0"; }

std::string QUTILITY::boolToText(bool value) const { return value ? "1" : "0"; }

std::string QUTILITY::groupDigits(const std::string& digits) const {
    const std::size_t n = digits.size();
    // Only 4 to 8 digits are grouped: "1234567" has a head of 1 and gives "1,234,567", "123456"
    // gives "123,456".
    if (n < 4 || n > 8) return digits;
    std::string out;
    const std::size_t head = n % 3 == 0 ? 3 : n % 3;
    out.append(digits, 0, head);
    for (std::size_t i = head; i < n; i += 3) {
        out.push_back(',');
        out.append(digits, i, 3);
    }
    return out;
}

std::string QUTILITY::sizeText(std::uint64_t bytes) const {
    if (bytes == 0) return "0";
    // Up to 1000 bytes show as "1 KB".
    if (bytes <= 1000) return "1 KB";
    const std::size_t digits = u64ToText(bytes).size();
    // The digit count picks the unit, with KB of 1024 and MB of 1000000, truncated: 999999 gives
    // "976 KB", 1500000 gives "1 MB".
    if (digits <= 6) return u64ToText(bytes / 1024) + " KB";
    if (digits <= 9) return u64ToText(bytes / 1000000) + " MB";
    return u64ToText(bytes / 1000000000) + " GB";
}

std::string QUTILITY::elapsedText(std::int64_t start, std::int64_t end) const {
    const double difference = static_cast<double>(end) - static_cast<double>(start);
    // An end before the start wraps around as an unsigned 32-bit count would.
    const std::uint32_t s = static_cast<std::uint32_t>(static_cast<std::int64_t>(difference));
    const std::uint32_t days = s / 86400;
    const std::uint32_t hours = (s % 86400) / 3600;
    const std::uint32_t minutes = ((s % 86400) % 3600) / 60;
    const std::uint32_t seconds = s % 60;
    return "Days: " + u64ToText(days) + ", Hours: " + u64ToText(hours) + ", Minutes: " +
           u64ToText(minutes) + ", Seconds: " + u64ToText(seconds);
}

}  // namespace utility
