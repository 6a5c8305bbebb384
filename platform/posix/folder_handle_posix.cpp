#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "platform/folder_handle.h"
#include "platform/file_system.h"
#include "platform/posix/stat_conversion.h"

namespace platform {

FolderHandle::~FolderHandle() { close(); }

bool FolderHandle::open(const std::string& folder) {
    close();
    path_ = folder;
    fd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd_ >= 0;
}

void FolderHandle::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
}

bool FolderHandle::statusOf(const std::string& name, FileStatus& out, bool followLinks) const {
    return fd_ >= 0 && !name.empty() && posix::statusAt(fd_, name.c_str(), followLinks, out);
}

bool FolderHandle::use(const std::string& folder) {
    if (fd_ >= 0 && folder == path_) return true;
    return open(folder);
}

bool FolderHandle::statusOfPath(const std::string& path, FileStatus& out, bool followLinks) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size() || !use(path.substr(0, slash + 1)))
        return platform::statusOf(path, out, followLinks);
    return statusOf(path.substr(slash + 1), out, followLinks);
}

bool FolderHandle::removeFile(const std::string& name) const {
    return fd_ >= 0 && !name.empty() && ::unlinkat(fd_, name.c_str(), 0) == 0;
}

bool FolderHandle::renameReplacing(const std::string& from, const std::string& to) const {
    return fd_ >= 0 && !from.empty() && !to.empty() && ::renameat(fd_, from.c_str(), fd_, to.c_str()) == 0;
}

}  // namespace platform
