#pragma once

#include <cstdint>

struct JOB_t;

namespace engine {

// Progress of a run, reported on the run's own thread after each entry a pass handles.
class RunProgress {
public:
    virtual ~RunProgress() = default;
    virtual void counters(const JOB_t& job, std::uint64_t filesSeen, std::uint64_t filesCopied,
                          std::uint64_t bytesCopied) = 0;
};

}  // namespace engine
