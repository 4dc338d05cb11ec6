#pragma once
// Busy child processes at normal priority, one per core asked for, as a build
// or a browser loads a desktop. Processes, not threads, so that their CPU is
// not counted as the bench's own.
#include <sys/types.h>

#include <vector>

namespace bench {

class MachineLoad
{
public:
    explicit MachineLoad(int processes);
    ~MachineLoad();
    MachineLoad(const MachineLoad&) = delete;
    MachineLoad& operator=(const MachineLoad&) = delete;
    int Count() const { return static_cast<int>(children_.size()); }

private:
    std::vector<pid_t> children_;
};

} // namespace bench
