#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/file_status.h"

namespace engine {

// One folder as its listing found it: every name with its status, looked up once.
struct FolderListing {
    bool opened = false;
    bool pseudo = false;  // on one of the kernel's own file systems
    std::pair<std::uint64_t, std::uint64_t> self{0, 0};  // device and inode of the folder
    struct Item {
        std::string name;
        platform::FileStatus status;
        bool known = false;
    };
    std::vector<Item> items;
};

// Lists a folder ("." and ".." left out). followLinks: a link reports its destination. A
// folder of the kernel's own file systems is not listed where it lies on another device than
// parentDevice (0 for the top of a walk): the walk passes over it there.
FolderListing ReadFolder(const std::string& folder, bool followLinks, std::uint64_t parentDevice);

// Reads folders a walk will reach soon on a second thread, in the order the walk reaches
// them, so looking up a folder's items overlaps with the work on the folders before it. It
// only reads: what a listing means is decided by the walk, on its own thread. At most a few
// listings wait for the walk, so its memory stays that of a few listings and the names of
// the folders still to go into on the open levels.
class FolderReadAhead {
public:
    // The second thread is started only once `startAfter` folders were taken: a walk of a few
    // folders gains nothing from it.
    explicit FolderReadAhead(bool followLinks, std::size_t startAfter = 0);
    ~FolderReadAhead();
    FolderReadAhead(const FolderReadAhead&) = delete;
    FolderReadAhead& operator=(const FolderReadAhead&) = delete;

    // The folders the walk goes into next, in its order, before anything asked for earlier;
    // parentDevice is the device of the folder that holds them.
    void Want(const std::vector<std::string>& folders, std::uint64_t parentDevice);
    // The folder's listing: read ahead, waited for while the second thread reads it, or read
    // here when nobody has begun it.
    FolderListing Take(const std::string& folder, std::uint64_t parentDevice);

private:
    void work();
    void start();

    const bool followLinks_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<std::string, std::uint64_t>> wanted_;
    std::string reading_;
    std::unordered_map<std::string, FolderListing> ready_;
    bool ending_ = false;
    // Touched by the walk's thread only. Until the second thread runs, each folder is read
    // when taken (also where no thread could be had).
    const std::size_t startAfter_;
    std::size_t taken_ = 0;
    bool working_ = false;
    bool startFailed_ = false;
    std::thread worker_;
};

}  // namespace engine
