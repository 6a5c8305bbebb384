#pragma once

#include <cstdint>

#include "store/records.h"

namespace engine {
class Model;
}

namespace dialogs {

// The job with this AID, or null. The caller holds the model's lock for as long as it uses
// the record: a job deleted meanwhile is simply not found, and its freed memory never read.
JOB_t* findJobByAid(engine::Model& model, std::int64_t aid);
// The index of the first of the job's logs (newest first) with this DATE, or -1; same rule.
int findLogIndexByDate(const JOB_t& job, std::int64_t date);

}  // namespace dialogs
