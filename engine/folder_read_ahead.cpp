/*
 * Lists folders for a walk, either on the walk's own thread or ahead of it on one worker thread.
 * Want queues names at the front of wanted_. work pops them, reads each outside the lock and parks
 * the listing in ready_. Take collects a listing, or reads the folder itself. All shared fields
 * are guarded by mutex_, and every change is signalled on changed_.
 */
#include "engine/folder_read_ahead.h"

#include <algorithm>
#include <system_error>

#include "platform/folder_reader.h"

namespace engine {

namespace {

// How many folders' listings may wait for the walk; the names of those to read are all queued.
constexpr std::size_t kFoldersAhead = 16;

}  // namespace

FolderListing ReadFolder(const std::string& folder, bool followLinks, std::uint64_t parentDevice) {
    FolderListing listing;
    platform::FolderReader reader;
    if (!reader.open(folder)) return listing;
    listing.opened = true;
    reader.identity(listing.self.first, listing.self.second);
    listing.pseudo = reader.onPseudoFileSystem();
    // A kernel file system folder at the top of a walk, or on another device than its parent,
    // comes back opened but empty, so its contents are never listed.
    if (listing.pseudo && (parentDevice == 0 || parentDevice != listing.self.first)) return listing;
    FolderListing::Item item;
    while (reader.next(item.name, item.status, followLinks, item.known)) {
        if (item.name == "." || item.name == "..") continue;
        listing.items.push_back(std::move(item));
        // Resets the moved-from item so the next entry starts with known false.
        item = FolderListing::Item();
    }
    return listing;
}

FolderReadAhead::FolderReadAhead(bool followLinks, std::size_t startAfter)
    : followLinks_(followLinks), startAfter_(startAfter) {}

void FolderReadAhead::start() {
    // A failed thread creation sets startFailed_, so Want never tries again.
    try {
        worker_ = std::thread([this] { work(); });
        working_ = true;
    } catch (const std::system_error&) {
        // The walk reads every folder itself, as it would without a second core.
        startFailed_ = true;
    }
}

FolderReadAhead::~FolderReadAhead() {
    {
        std::lock_guard<std::mutex> g(mutex_);
        // Set under the lock so the worker's wait cannot miss it; a read in progress still
        // finishes before join returns.
        ending_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void FolderReadAhead::Want(const std::vector<std::string>& folders, std::uint64_t parentDevice) {
    if (!working_) {
        // Until startAfter_ folders were taken, wanted names are dropped and Take reads each
        // folder itself.
        if (taken_ < startAfter_ || startFailed_) return;
        start();
        if (!working_) return;
    }
    {
        // Inserted last to first: for {a, b}, a ends up in front, then b, then older entries.
        std::lock_guard<std::mutex> g(mutex_);
        // The first of them is reached first: they go to the front, in the walk's order.
        for (std::size_t i = folders.size(); i-- > 0;) wanted_.emplace_front(folders[i], parentDevice);
    }
    changed_.notify_all();
}

FolderListing FolderReadAhead::Take(const std::string& folder, std::uint64_t parentDevice) {
    ++taken_;
    if (working_) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Waits only while the worker reads this very folder, so afterwards its listing is either
        // in ready_ or not begun.
        changed_.wait(lock, [&] { return reading_ != folder; });
        const auto done = ready_.find(folder);
        if (done != ready_.end()) {
            FolderListing listing = std::move(done->second);
            ready_.erase(done);
            lock.unlock();
            changed_.notify_all();  // room to read the next one ahead
            return listing;
        }
        const auto queued = std::find_if(wanted_.begin(), wanted_.end(), [&](const auto& w) { return w.first == folder; });
        // Dropped so the worker does not read it a second time.
        if (queued != wanted_.end()) wanted_.erase(queued);
    }
    return ReadFolder(folder, followLinks_, parentDevice);
}

void FolderReadAhead::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // At most kFoldersAhead listings wait; each Take that removes one wakes the worker again.
        changed_.wait(lock, [&] { return ending_ || (!wanted_.empty() && ready_.size() < kFoldersAhead); });
        if (ending_) return;
        reading_ = std::move(wanted_.front().first);
        const std::uint64_t parentDevice = wanted_.front().second;
        wanted_.pop_front();
        const std::string folder = reading_;
        // Unlocked during the read; reading_ tells Take to wait for this folder.
        lock.unlock();
        FolderListing listing = ReadFolder(folder, followLinks_, parentDevice);
        lock.lock();
        ready_[reading_] = std::move(listing);
        reading_.clear();
        changed_.notify_all();
    }
}

}  // namespace engine
