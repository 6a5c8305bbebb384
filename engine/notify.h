#pragma once

#include "engine/model_values.h"

namespace engine {

// The notification a front end receives when jobs change; wParam-style codes below.
inline constexpr int WM_JOB_NOTIFY = 1025;  // WM_USER + 1
inline constexpr int NOTIFY_WINDOW_SHOWN = 1032;
inline constexpr int NOTIFY_JOB_STATE = 1048;
inline constexpr int NOTIFY_LOGS_CHANGED = 1050;

// Receives notifications from any thread. post must never block: it may be called while the
// model's lock is held, and the receiver may itself wait for that lock while handling it.
class JobNotifySink {
public:
    virtual ~JobNotifySink() = default;
    virtual void post(int code) noexcept = 0;
    // The same with what changed; a receiver that only wants the code keeps this default.
    virtual void notify(const JobNotice& notice) noexcept { post(notice.code); }
};

}  // namespace engine
