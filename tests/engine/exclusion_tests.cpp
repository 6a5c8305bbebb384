/*
 * Tests for path exclusions. BuildExclusionKeys turns a location's path exclusions into
 * upper-cased keys without a trailing slash, separated by NULs, and leaves out regex exclusions.
 * IsIncluded then matches only whole paths, ignoring case. A real run neither enters excluded
 * folders nor copies excluded files.
 */
#include "engine/exclusions.h"
#include "tests/engine/engine_fixture.h"

using namespace testing_support;

TEST_F(EngineTest, ExclusionKeysMatchWholePathsWithoutCase) {
    JOB_t* job = addJob("keys");
    LOCATION_t* location = addLocation(job, "/data", "/backup");
    exclude(location, "/Data/Temp/");
    exclude(location, "/data/old.txt");
    exclude(location, "/data/.*", EXCLUSION_REGEX);
    exclude(location, "/backup/home");
    model->BuildExclusionKeys(*location);
    // The length 38 is needed because the NUL separators would end a plain literal early: 11 + 14
    // + 13 bytes.
    EXPECT_EQ(location->ExclusionKeys, std::string("/DATA/TEMP\0/DATA/OLD.TXT\0/BACKUP/HOME\0", 38));

    // "/data/Temp2" and "/data/Temp.txt" stay included because a key must match the whole path,
    // not just its start.
    const std::pair<const char*, bool> cases[] = {
        {"/data/Temp", false},   {"/DATA/TEMP", false},     {"/data/temp", false},  {"/data/Temp2", true},
        {"/data/Temp.txt", true}, {"/data/OLD.TXT", false}, {"/data/anything", true},
        {"/home", true},  // a key only matches where a whole key begins
        {"/backup/home", false},
    };
    for (auto& [path, included] : cases) {
        const std::string p = path;
        // Splits at the last slash, so "/data/Temp" gives the name "Temp" and the folder "/data/".
        const std::size_t slash = p.rfind('/');
        EXPECT_EQ(engine::IsIncluded(p.substr(slash + 1), p.substr(0, slash + 1), *location), included) << path;
    }
    // Once the exclusions are rebuilt as empty, every name is included.
    location->Exclusions.clear();
    model->BuildExclusionKeys(*location);
    EXPECT_TRUE(engine::IsIncluded("x", "/data/", *location));
}

TEST_F(EngineTest, ExcludedFoldersAreNotEnteredAndExcludedFilesNotCounted) {
    const std::string src = dir("src"), dst = dir("dst");
    mkdirs(src + "/Temp");
    writeFile(src + "/Temp/inner.txt", "x");
    writeFile(src + "/skip.TXT", "x");
    writeFile(src + "/keep.txt", "x");
    JOB_t* job = addJob("exclusions");
    LOCATION_t* location = addLocation(job, src, dst);
    exclude(location, src + "/temp/");
    exclude(location, src + "/SKIP.txt");
    LOG_t& log = run(job);
    // Only keep.txt is counted, since inner.txt lies in the folder that is never entered.
    EXPECT_EQ(log.Files, 1u);
    EXPECT_FALSE(exists(dst + "/Temp"));
    EXPECT_FALSE(exists(dst + "/skip.TXT"));
    EXPECT_TRUE(exists(dst + "/keep.txt"));
}
