#pragma once

#include <cstdint>

#include "store/records.h"

namespace engine {
class Model;
}

namespace shell {

// The job with this AID, or null. The caller holds the model's lock for as long as it uses the
// record. Rows are never remembered across a notification; keys are.
JOB_t* findJobByAid(engine::Model& model, std::int64_t aid);
// The job's log with this DATE, or null; same rule.
LOG_t* findLogByDate(JOB_t& job, std::int64_t date);

}  // namespace shell
