/*
 * Keeps a scratch file without a name that SpoolFile::append grows, and writes new files through
 * NewFileWriter, which can also copy a spool's content in. Both use writeAll, which repeats short
 * writes until every byte is out. A NewFileWriter clears ok_ at the first failed write. It removes
 * the file it created unless finish() closes it with every step succeeded, and discard() does the
 * same removal when a writer is destroyed or reused.
 */
#include "platform/spool_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

namespace {

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        // An interrupted write is retried; a zero-byte write counts as failure, so the loop cannot
        // spin forever.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

int openNameless(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Only the errors that mean nameless files are not supported lead to a named file; any other
    // failure is returned as it is.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    // A file system without nameless files: a private name, removed at once.
    std::string name = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + ".spool-XXXXXX";
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0) ::unlink(name.c_str());
    return named;
}

}  // namespace

SpoolFile::~SpoolFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool SpoolFile::append(const std::string& folder, const std::string& text) {
    if (fd_ < 0) {
        fd_ = openNameless(folder);
        if (fd_ < 0) return false;
    }
    if (writeAll(fd_, text.data(), text.size())) {
        size_ += text.size();
        return true;
    }
    // Nothing of a part written is kept, so what the caller keeps follows on exactly.
    if (::ftruncate(fd_, static_cast<off_t>(size_)) != 0 || ::lseek(fd_, static_cast<off_t>(size_), SEEK_SET) < 0) {
        ::close(fd_);
        fd_ = -1;
        size_ = 0;
    }
    return false;
}

NewFileWriter::~NewFileWriter() { discard(); }

NewFileResult NewFileWriter::create(const std::string& path, unsigned mode) {
    discard();
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, static_cast<mode_t>(mode));
    if (fd_ < 0) return errno == EEXIST ? NewFileResult::NameTaken : NewFileResult::Failed;
    path_ = path;
    ok_ = true;
    return NewFileResult::Written;
}

bool NewFileWriter::write(const std::string& text) {
    ok_ = ok_ && fd_ >= 0 && writeAll(fd_, text.data(), text.size());
    return ok_;
}

bool NewFileWriter::write(const SpoolFile& spool) {
    if (spool.size_ == 0) return ok_;
    if (!ok_ || fd_ < 0 || spool.fd_ < 0) return ok_ = false;
    // A 1 MiB buffer; pread reads at an explicit offset, so the spool's own file position, where
    // append writes, stays untouched.
    std::string buffer(std::size_t(1) << 20, '\0');
    for (std::uint64_t at = 0; at < spool.size_;) {
        const ssize_t n = ::pread(spool.fd_, buffer.data(), buffer.size(), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || !writeAll(fd_, buffer.data(), static_cast<std::size_t>(n))) return ok_ = false;
        at += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool NewFileWriter::finish() {
    if (fd_ < 0) return false;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (ok_ && closed) {
        path_.clear();
        return true;
    }
    ::unlink(path_.c_str());  // ours: created with O_EXCL
    path_.clear();
    return false;
}

void NewFileWriter::discard() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(path_.c_str());
    path_.clear();
}

}  // namespace platform
