#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folder_reader.h"
#include "platform/posix/stat_conversion.h"

namespace platform {

struct FolderReader::Impl {
    DIR* dir = nullptr;
};

FolderReader::FolderReader() : impl_(std::make_unique<Impl>()) {}
FolderReader::~FolderReader() { close(); }

bool FolderReader::open(const std::string& folder) {
    close();
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    impl_->dir = ::fdopendir(fd);
    if (!impl_->dir) {
        ::close(fd);
        return false;
    }
    return true;
}

bool FolderReader::next(std::string& name, FileStatus& status, bool followLinks, bool& statusKnown) {
    if (!impl_->dir) return false;
    dirent* entry = ::readdir(impl_->dir);
    if (!entry) return false;
    name.assign(entry->d_name);
    status = FileStatus{};
    statusKnown = posix::statusAt(::dirfd(impl_->dir), entry->d_name, followLinks, status);
    return true;
}

bool FolderReader::identity(std::uint64_t& device, std::uint64_t& inode) const {
    if (!impl_->dir) return false;
    FileStatus st;
    if (!posix::statusAt(::dirfd(impl_->dir), ".", false, st)) return false;
    device = st.device;
    inode = st.inode;
    return true;
}

void FolderReader::close() {
    if (impl_ && impl_->dir) {
        ::closedir(impl_->dir);
        impl_->dir = nullptr;
    }
}

}  // namespace platform
