/*
 * Vets a mirroring location before it is saved and words the warning for what the mirror would
 * delete. CheckMirrorTarget first refuses target folders whose loss would be sweeping. It then
 * lists the top level of the target and the source and records target names the source lacks,
 * skipping temporaries and excluded names. ExtraItemsWarning turns that count and sample into one
 * sentence.
 */
#include "engine/mirror_target_check.h"

#include <algorithm>

#include "engine/copy_pass.h"
#include "engine/exclusions.h"
#include "engine/location_guard.h"
#include "engine/model.h"
#include "engine/preview.h"
#include "engine/path_parts.h"
#include "platform/file_system.h"
#include "platform/folder_reader.h"
#include "platform/path_separator.h"

namespace engine {

namespace {

bool isTemporaryName(const std::string& name) {
    const std::size_t suffix = std::char_traits<char>::length(kTemporarySuffix);
    // The name must be longer than the suffix, so a name that is only the suffix is not taken as
    // temporary.
    return name.size() > suffix && name.compare(name.size() - suffix, suffix, kTemporarySuffix) == 0;
}

}  // namespace

MirrorTargetCheck CheckMirrorTarget(const LOCATION_t& location, const std::string& homeFolder) {
    MirrorTargetCheck check;
    if (!location.REMOVE_TARGETS) return check;
    const std::string written = location.TARGET + location.TARGET_STRUCTURE;
    // Resolving links first makes another name for "/" or for the home folder hit the same
    // refusal.
    const std::string root = platform::resolvedPath(WithoutTrailingSeparator(written));
    if (root == "/") {
        check.refusal = "A mirrored target folder must not be \"/\": the mirror would delete everything on the "
                        "system that the source does not have.";
        return check;
    }
    // An empty homeFolder skips this comparison instead of matching against a resolved empty path.
    if (!homeFolder.empty() && root == platform::resolvedPath(WithoutTrailingSeparator(homeFolder))) {
        check.refusal = "A mirrored target folder must not be your home folder: the mirror would delete everything "
                        "in it that the source does not have.";
        return check;
    }
    if (SourceInsideTarget(location)) {
        check.refusal = "A mirrored target folder must not hold the source folder: the mirror would delete "
                        "everything beside the source.";
        return check;
    }

    // Compared at the top level only: that is where a folder chosen by mistake shows, and it
    // stays quick on a large backup.
    const std::string folder = WithoutTrailingSeparator(written) + platform::kPathSeparator;
    platform::FolderReader target;
    platform::FolderReader source;
    // When either folder cannot be listed, the check returns with no refusal and no extras.
    if (!target.open(folder) || !source.open(location.SOURCE)) return check;
    // Exclusions are copied onto a scratch location, with their Location re-aimed at it. Building
    // the exclusion keys therefore leaves the caller's location untouched.
    Model scratch;
    LOCATION_t keyed;
    for (const auto& exclusion : location.Exclusions) {
        auto e = std::make_unique<EXCLUSION_t>(*exclusion);
        e->Location = &keyed;
        keyed.Exclusions.push_back(std::move(e));
    }
    scratch.BuildExclusionKeys(keyed);
    std::string name;
    platform::FileStatus st;
    bool known = false;
    std::vector<std::string> sourceNames;
    while (source.next(name, st, false, known)) sourceNames.push_back(name);
    // Sorted so that each target name can be looked up with binary_search.
    std::sort(sourceNames.begin(), sourceNames.end());
    std::vector<std::string> extras;
    while (target.next(name, st, false, known)) {
        if (name == "." || name == ".." || isTemporaryName(name)) continue;
        // An excluded item is never walked in the target, so the mirror never deletes it.
        if (!IsIncluded(name, folder, keyed)) continue;
        if (!std::binary_search(sourceNames.begin(), sourceNames.end(), name)) extras.push_back(name);
    }
    std::sort(extras.begin(), extras.end());
    check.extraCount = extras.size();
    // extraCount keeps the full total while only the first five sorted names are kept. With 7
    // extras, the list holds five names and the count stays 7.
    if (extras.size() > kExtraNamesShown) extras.resize(kExtraNamesShown);
    check.extraNames = std::move(extras);
    return check;
}

std::string ExtraItemsWarning(const LOCATION_t& location, const MirrorTargetCheck& check) {
    if (check.extraCount == 0) return std::string();
    std::string names;
    for (const std::string& name : check.extraNames) names += (names.empty() ? "" : ", ") + name;
    // With 7 extras and five names shown, this appends " and 2 more", and the text reads "7 items"
    // and "them".
    if (check.extraCount > check.extraNames.size())
        names += " and " + std::to_string(check.extraCount - check.extraNames.size()) + " more";
    const std::string count = std::to_string(check.extraCount) + (check.extraCount == 1 ? " item" : " items");
    return "The target folder " + location.TARGET + location.TARGET_STRUCTURE + " already holds " + count +
           " that the source does not have (" + names + "). The mirror will delete " +
           (check.extraCount == 1 ? "it" : "them") + " at the next run.";
}

}  // namespace engine
