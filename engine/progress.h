#pragma once

#include <cstdint>
#include <string>

struct JOB_t;

namespace engine {

// Progress of a run, reported on the run's own thread after each entry a pass handles.
class RunProgress {
public:
    virtual ~RunProgress() = default;
    virtual void counters(const JOB_t& job, std::uint64_t filesSeen, std::uint64_t filesCopied,
                          std::uint64_t bytesCopied) = 0;
    // Before each chunk of a file being copied, with the bytes of it copied so far: a long
    // copy of one large file shows progress too.
    virtual void copying(const JOB_t& job, const std::string& sourcePath, std::uint64_t bytesSoFar) {
        (void)job, (void)sourcePath, (void)bytesSoFar;
    }
};

}  // namespace engine
