// The read-ahead of the source walk hands every folder the listing a plain read gives, in
// whatever order the walk takes them, whether it read them ahead, is reading them, or never
// got to them.
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/folder_read_ahead.h"
#include "tests/engine/engine_fixture.h"

using namespace testing_support;

namespace {

std::vector<std::string> names(const engine::FolderListing& listing) {
    std::vector<std::string> out;
    for (const auto& item : listing.items) out.push_back(item.name + (item.known ? "" : "?"));
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST_F(EngineTest, FoldersReadAheadListAsAPlainReadDoes) {
    const std::string root = dir("ahead");
    std::vector<std::string> folders;
    for (int i = 0; i < 40; ++i) {
        const std::string folder = root + "/d" + std::to_string(i) + "/";
        ::mkdir(folder.c_str(), 0755);
        for (int j = 0; j <= i % 7; ++j) writeFile(folder + "f" + std::to_string(j), "x");
        folders.push_back(folder);
    }
    const std::string missing = root + "/missing/";
    struct Case {
        const char* name;
        std::vector<std::string> wanted;  // asked for ahead, in order
        std::vector<std::string> taken;   // then taken, in order
        std::size_t startAfter = 0;       // folders taken before the second thread starts
    };
    std::vector<std::string> reversed(folders.rbegin(), folders.rend());
    std::vector<std::string> withMissing = folders;
    withMissing.insert(withMissing.begin() + 3, missing);
    const Case cases[] = {
        {"taken in the order wanted", folders, folders},
        {"taken in the opposite order", folders, reversed},
        {"never wanted", {}, folders},
        {"some wanted, all taken", {folders.begin(), folders.begin() + 5}, folders},
        {"a folder that is not there", withMissing, withMissing},
        {"started after ten folders", folders, folders, 10},
    };
    for (const Case& c : cases) {
        engine::FolderReadAhead ahead(true, c.startAfter);
        ahead.Want(c.wanted, 0);
        for (std::size_t i = 0; i < c.taken.size(); ++i) {
            const std::string& folder = c.taken[i];
            // Asked for just before it is taken: taken while being read, or read here.
            if (c.startAfter != 0) ahead.Want({folder}, 0);
            const engine::FolderListing listing = ahead.Take(folder, 0);
            const engine::FolderListing plain = engine::ReadFolder(folder, true, 0);
            EXPECT_EQ(listing.opened, plain.opened) << c.name << " " << folder;
            EXPECT_EQ(listing.self, plain.self) << c.name << " " << folder;
            EXPECT_EQ(names(listing), names(plain)) << c.name << " " << folder;
        }
    }
    // Wanted and never taken: the walk was stopped. Ending it waits for nothing it needs.
    engine::FolderReadAhead abandoned(true);
    abandoned.Want(folders, 0);
    EXPECT_EQ(names(abandoned.Take(folders[0], 0)).size(), 1u);
}
