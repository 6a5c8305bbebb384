#include "store/private_data.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/special_folders.h"
#include "store/catalogue_path.h"

namespace store {

namespace {

std::string withoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Empty when the folder exists (or was made, with the private mode) and only this user can
// put anything into it; else why not.
std::string ownedFolder(const std::string& path, bool create) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT || !create) return "cannot be examined: " + std::string(std::strerror(errno));
        if (::mkdir(path.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST)
            return "cannot be created: " + std::string(std::strerror(errno));
        if (::stat(path.c_str(), &info) != 0) return "cannot be examined: " + std::string(std::strerror(errno));
    }
    if (!S_ISDIR(info.st_mode)) return "is not a folder";
    if (info.st_uid != ::getuid())
        return "belongs to another user (uid " + std::to_string(static_cast<long>(info.st_uid)) + ")";
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "can be written by other users";
    return {};
}

// The folder made private when it is looser; empty or why it could not be.
std::string privateFolder(const std::string& path) {
    std::string problem = ownedFolder(path, true);
    if (!problem.empty()) return problem;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && (info.st_mode & 077) != 0 && ::chmod(path.c_str(), kPrivateFolderMode) != 0)
        return "cannot be made private: " + std::string(std::strerror(errno));
    return {};
}

}  // namespace

bool tightenPrivateFile(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return true;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) == 0) return true;
    return ::chmod(path.c_str(), info.st_mode & 0700) == 0;
}

std::string preparePrivateDataFolder() {
    const std::string base = platform::userDataFolder();
    if (base.empty()) return "no home folder is known: set HOME or XDG_DATA_HOME";
    const std::string data = strandkeepDataFolder();
    const std::string folders[] = {withoutTrailingSeparator(base), base + "/Quenlow",
                                   withoutTrailingSeparator(data), withoutTrailingSeparator(runLogFolder())};
    // A missing user data folder is made as any program makes it (its parents as the umask
    // says); the folders below it are ours and private from the start.
    if (::access(folders[0].c_str(), F_OK) != 0) {
        std::string prefix;
        for (std::size_t at = 1; at != std::string::npos;) {
            at = folders[0].find('/', at + 1);
            prefix = folders[0].substr(0, at);
            ::mkdir(prefix.c_str(), kPrivateFolderMode);
        }
    }
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string problem = i < 2 ? ownedFolder(folders[i], true) : privateFolder(folders[i]);
        if (!problem.empty()) return "the folder " + folders[i] + " " + problem;
    }
    for (const char* name : {"Strandkeep.db", "Strandkeep.db-journal", "Strandkeep.db-wal", "Strandkeep.db-shm",
                             "Strandkeep.lock"})
        if (!tightenPrivateFile(data + name)) return "the file " + data + name + " cannot be made private";
    // Run logs an earlier release wrote as the umask allowed.
    const std::string logs = runLogFolder();
    if (DIR* folder = ::opendir(logs.c_str())) {
        const int fd = ::dirfd(folder);
        while (const dirent* entry = ::readdir(folder)) {
            struct stat info {};
            if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (!S_ISREG(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) == 0) continue;
            if (::fchmodat(fd, entry->d_name, info.st_mode & 0700, 0) != 0) {
                ::closedir(folder);
                return "the run log " + logs + entry->d_name + " cannot be made private";
            }
        }
        ::closedir(folder);
    }
    return {};
}

}  // namespace store
