/*
 * Walks the entries of one folder through a directory stream held in a hidden Impl, opened from a
 * path or from a folder handle and closed by close() or the destructor. next() gives each name
 * with its full status, while nextKind() gives only its kind, taken from the entry's type and read
 * from status only when the file system gives none. identity() and onPseudoFileSystem() describe
 * the open folder itself. Each open first closes any earlier stream, so one reader can be reused.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "platform/folder_handle.h"
#include "platform/folder_reader.h"
#include "platform/posix/stat_conversion.h"

namespace platform {

struct FolderReader::Impl {
    DIR* dir = nullptr;
};

FolderReader::FolderReader() : impl_(std::make_unique<Impl>()) {}
FolderReader::~FolderReader() { close(); }

// Takes ownership of fd: on success the stream owns it and closedir releases it, and on failure it
// is closed here, so the caller never closes it.
bool FolderReader::adopt(int fd) {
    if (fd < 0) return false;
    impl_->dir = ::fdopendir(fd);
    if (!impl_->dir) {
        ::close(fd);
        return false;
    }
    return true;
}

bool FolderReader::open(const std::string& folder) {
    close();
    return adopt(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

bool FolderReader::open(const FolderHandle& folder) {
    close();
    if (folder.descriptor() < 0) return false;
    // Reopening "." through the handle gives a new descriptor of the same folder, so the stream's
    // position and closing never touch the handle's own descriptor.
    return adopt(::openat(folder.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

bool FolderReader::next(std::string& name, FileStatus& status, bool followLinks, bool& statusKnown) {
    if (!impl_->dir) return false;
    dirent* entry = ::readdir(impl_->dir);
    if (!entry) return false;
    name.assign(entry->d_name);
    status = FileStatus{};
    // The entry is returned even when its status cannot be read; statusKnown is then false and
    // status keeps its default values.
    statusKnown = posix::statusAt(::dirfd(impl_->dir), entry->d_name, followLinks, status);
    return true;
}

bool FolderReader::nextKind(std::string& name, EntryKind& kind, bool& kindKnown) {
    if (!impl_->dir) return false;
    dirent* entry = ::readdir(impl_->dir);
    if (!entry) return false;
    name.assign(entry->d_name);
    kindKnown = true;
    switch (entry->d_type) {
        case DT_DIR: kind = EntryKind::Folder; return true;
        case DT_REG: kind = EntryKind::RegularFile; return true;
        case DT_LNK: kind = EntryKind::SymbolicLink; return true;
        // DT_UNKNOWN means the file system did not say, so the kind comes from the entry's own
        // status, links not followed.
        case DT_UNKNOWN: break;
        default: kind = EntryKind::Special; return true;
    }
    FileStatus status;
    kindKnown = posix::statusAt(::dirfd(impl_->dir), entry->d_name, false, status);
    kind = status.kind;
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

bool FolderReader::onPseudoFileSystem() const {
    struct statfs fs {};
    // A closed reader or a failed query counts as not pseudo; otherwise f_type is matched against
    // the fixed list below.
    if (!impl_->dir || ::fstatfs(::dirfd(impl_->dir), &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0x9fa0:      // proc
        case 0x62656572:  // sysfs
        case 0x1cd1:      // devpts
        case 0x27e0eb:    // cgroup
        case 0x63677270:  // cgroup2
        case 0x64626720:  // debugfs
        case 0x74726163:  // tracefs
        case 0x73636673:  // securityfs
        case 0xcafe4a11:  // bpf
        case 0x6165676c:  // pstore
        case 0xde5e81e4:  // efivarfs
        case 0x62656570:  // configfs
        case 0x65735543:  // fusectl
        case 0x19800202:  // mqueue
        case 0x42494e4d:  // binfmt_misc
        case 0xf97cff8c:  // selinuxfs
        case 0x6e736673:  // nsfs
        case 0x50495045:  // pipefs
        case 0x534f434b:  // sockfs
        case 0x454d444d:  // devmem
            return true;
        default:
            return false;
    }
}

void FolderReader::close() {
    if (impl_ && impl_->dir) {
        ::closedir(impl_->dir);
        impl_->dir = nullptr;
    }
}

}  // namespace platform
