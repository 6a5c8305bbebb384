#pragma once

#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace platform {

// Text set aside on disk while long work goes on and read back once at its end, so its size
// never counts in memory. The file has no name: it is gone when closed, even after a crash,
// and nobody else can open it. Made in the folder given at the first append.
class SpoolFile {
public:
    SpoolFile() = default;
    ~SpoolFile();
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;

    // Adds all of text, or nothing: false (the file as it was) when it could not be made or
    // written (disk full); the caller then keeps the text itself.
    bool append(const std::string& folder, const std::string& text);
    std::uint64_t size() const { return size_; }

private:
    friend class NewFileWriter;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// A file made new, never replacing another, and filled piece by piece. Unless finish()
// succeeds, the file it made is removed again, so no partial file is ever left.
class NewFileWriter {
public:
    NewFileWriter() = default;
    ~NewFileWriter();
    NewFileWriter(const NewFileWriter&) = delete;
    NewFileWriter& operator=(const NewFileWriter&) = delete;

    // NameTaken when the name is in use (nothing touched). The file gets the mode less the umask.
    NewFileResult create(const std::string& path, unsigned mode = 0666);
    bool write(const std::string& text);
    // The spool's whole content, read in slices.
    bool write(const SpoolFile& spool);
    // Closes the file; false (and the file removed) when any step failed.
    bool finish();

private:
    void discard();
    int fd_ = -1;
    bool ok_ = true;
    std::string path_;
};

}  // namespace platform
