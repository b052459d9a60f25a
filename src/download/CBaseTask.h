#pragma once
// A queued unit of work. The engine owns a task from add_task on and deletes it
// when it has run, was dropped, was refused, or is still waiting at shutdown.
#include <cstdint>

enum TaskType : int32_t {
    TASK_NONE = 0,
    TASK_DOWNLOAD_FILE = 11,
};

class CBaseTask {
public:
    CBaseTask() = default;
    virtual ~CBaseTask() = default;
    CBaseTask(const CBaseTask&) = delete;
    CBaseTask& operator=(const CBaseTask&) = delete;

    int32_t m_nType = TASK_NONE;
};
