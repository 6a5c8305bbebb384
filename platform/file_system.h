#pragma once

#include <cstdint>
#include <string>

#include "platform/file_status.h"

namespace platform {

// Looks one path up, as a directory search for that exact name would. With followLinks a
// symbolic link reports what it points to; a dangling link then reports the link itself.
// Returns false when nothing of that name exists or it cannot be examined.
bool statusOf(const std::string& path, FileStatus& out, bool followLinks);

// Creates one folder (the mode, 0777 unless given, less the umask). False when it could not
// be created, including when something of that name exists already.
bool makeFolder(const std::string& path, unsigned mode = 0777);

// Removes an empty folder. False on any failure.
bool removeEmptyFolder(const std::string& path);

// Removes a file, a symbolic link (the link, never its target) or a special file.
bool removeFile(const std::string& path);

// Removes everything inside a folder and then the folder. Symbolic links are removed as
// links and never followed, so nothing outside the folder is touched. Items that cannot be
// removed stay; the result is whether the folder itself was removed.
bool removeFolderTree(const std::string& path);

// Renames a file, atomically replacing whatever file has the new name.
bool renameReplacing(const std::string& from, const std::string& to);

// The full path of the running program, or an empty text when it cannot be found.
std::string runningProgramPath();

// Creates or truncates the file and writes all bytes. False when any step failed.
// With exclusive set an existing file is never replaced (the call then fails). A new file gets
// the mode less the umask; an existing one keeps its own.
bool writeWholeFile(const std::string& path, const std::string& data, bool exclusive = false, unsigned mode = 0666);

enum class NewFileResult { Written, NameTaken, Failed };
// Creates the file only if no entry of that name exists, and writes all bytes. NameTaken when
// the name is in use (nothing touched); Failed when it could not be created or fully written
// (disk full): a file it created is then removed again, so no partial file is left.
// The file gets the mode less the umask.
NewFileResult writeNewFile(const std::string& path, const std::string& data, unsigned mode = 0666);

// Copies a regular file's bytes into a new or truncated file, a slice at a time, so a file of
// any size costs constant memory. A new file gets the mode less the umask. False when any step
// failed (the target may then hold part of the bytes).
bool copyFileContents(const std::string& from, const std::string& to, unsigned mode = 0666);

// The whole content of a file, false when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::string& out);
// The first `limit` bytes of a file at most; `more` tells whether the file holds more.
bool readFileStart(const std::string& path, std::string& out, std::uint64_t limit, bool& more);

// The path with every symbolic link, "." and ".." resolved, as far as it exists; the part
// that does not exist yet is appended unchanged. Empty for an empty path.
std::string resolvedPath(const std::string& path);

}  // namespace platform
