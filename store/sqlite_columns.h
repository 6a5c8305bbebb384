#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

// Reading and binding catalogue values. Texts are UTF-8 byte strings and pass through
// unchanged (names that are not valid UTF-8 included); NULL reads as an empty text.
namespace store::columns {

inline std::string text(sqlite3_stmt* statement, int column) {
    const int bytes = sqlite3_column_bytes(statement, column);
    if (bytes <= 0) return {};
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return data ? std::string(data, static_cast<std::size_t>(bytes)) : std::string();
}

inline std::int64_t int64(sqlite3_stmt* statement, int column) { return sqlite3_column_int64(statement, column); }
inline std::int32_t int32(sqlite3_stmt* statement, int column) { return sqlite3_column_int(statement, column); }
inline bool flag(sqlite3_stmt* statement, int column) { return sqlite3_column_int(statement, column) != 0; }

// The text must stay unchanged until the statement is finalised: it is bound without a copy.
inline int bindText(sqlite3_stmt* statement, int index, const std::string& value) {
    return sqlite3_bind_text(statement, index, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
}
inline int bindInt32(sqlite3_stmt* statement, int index, std::int32_t value) {
    return sqlite3_bind_int(statement, index, value);
}
inline int bindInt64(sqlite3_stmt* statement, int index, std::int64_t value) {
    return sqlite3_bind_int64(statement, index, value);
}
inline int parameter(sqlite3_stmt* statement, const char* name) {
    return sqlite3_bind_parameter_index(statement, name);
}

}  // namespace store::columns
