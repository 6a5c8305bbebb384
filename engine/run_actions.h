#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/run_types.h"

namespace platform {
class FolderHandle;
}

namespace engine {

// One file the copy pass has decided to copy.
struct CopyOrder {
    std::string sourcePath;
    std::string targetPath;
    std::uint64_t size = 0;
    bool isNew = false;  // no backup of it yet (else: its backup is older or differs in size)
};

// One target item the mirror pass has decided to delete. A folder counts what lies below it.
struct DeleteOrder {
    std::string targetPath;
    bool isFolder = false;
    std::uint64_t itemsInside = 0;
    std::uint64_t bytes = 0;  // of the file, or of every file below the folder
    bool heldBack = false;    // the guard against mass deletion keeps it (dry runs only see these)
};

// Where the passes' decisions take effect. The passes walk and decide alone; only what
// changes the target goes through here, so a run acts and a dry run records on the very same
// decisions. Every call is made on the run's own thread.
class RunActions {
public:
    virtual ~RunActions() = default;
    // False when nothing may be changed: target folders are then only looked up, never made,
    // and a missing one is taken as one the run would make.
    virtual bool Changes() const = 0;
    // A copy the pass decided on, in a dry run: the source file (its name in the open source
    // folder) and the name in the open target folder (null where the run would make the
    // folder). A run makes its copies through CopyOneFile, which needs what the pass learnt of
    // the target; this call then does nothing.
    virtual void CopyFile(JobRun& run, const CopyOrder& order, const platform::FolderHandle& sourceFolder,
                          const std::string& sourceName, const platform::FolderHandle* targetFolder,
                          const std::string& targetName) = 0;
    // Deletes the item (a folder with all it holds) from the open target folder. True when
    // it is gone (a dry run: when it would be).
    virtual bool Delete(JobRun& run, const DeleteOrder& order, const platform::FolderHandle& folder,
                        const std::string& name) = 0;
    // The step of file times the open target folder keeps, in 100-ns units, where its type
    // does not tell it (0 when the actions cannot find out without writing).
    virtual std::uint64_t MeasureTimeStep(const platform::FolderHandle& folder) = 0;
};

// The actions of a real run.
RunActions& ActingActions();

// What a dry run found: every copy and deletion the run would make, in order.
struct RunPreview {
    std::vector<CopyOrder> copies;
    std::vector<DeleteOrder> deletions;
    std::uint64_t copyBytes = 0;
    std::uint64_t deletedItems = 0;  // deletions with everything below the deleted folders
    std::uint64_t deletedBytes = 0;
};

// The actions of a dry run: each decision is written down; nothing is changed. A source file
// that cannot be opened is reported as the run would report it.
class RecordingActions : public RunActions {
public:
    explicit RecordingActions(RunPreview& preview) : preview_(preview) {}
    bool Changes() const override { return false; }
    void CopyFile(JobRun& run, const CopyOrder& order, const platform::FolderHandle& sourceFolder,
                  const std::string& sourceName, const platform::FolderHandle* targetFolder,
                  const std::string& targetName) override;
    bool Delete(JobRun& run, const DeleteOrder& order, const platform::FolderHandle& folder,
                const std::string& name) override;
    // What the file system's type says (0 where it says nothing); no probe file is made.
    std::uint64_t MeasureTimeStep(const platform::FolderHandle& folder) override;

private:
    RunPreview& preview_;
    std::set<std::string> recorded_;
};

}  // namespace engine
