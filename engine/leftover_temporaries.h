#pragma once

#include "engine/run_types.h"
#include "platform/folder_handle.h"

namespace engine {

// Removes from a target folder the temporary files that earlier runs left behind (killed, or
// cut off by a power loss): files of the temporary form that no process holds and that were
// last changed before this run began. A file another copy still writes holds a lock; one
// backing up a source entry of that name is never touched. Each removal is logged.
void RemoveLeftoverTemporaries(JobRun& run, const platform::FolderHandle& folder);

// True for a name of the form the copy gives its temporary files: the target's name, a dot,
// twelve hexadecimal digits and the temporary suffix.
bool HasTemporaryForm(const std::string& name);

}  // namespace engine
