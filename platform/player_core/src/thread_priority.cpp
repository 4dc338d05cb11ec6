/*
 * Asks for real-time scheduling of the calling thread, else for a nice value of -10, and reports
 * which was granted.
 */
#include "thread_priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kivo::player {

ThreadPriority RaiseThisThread(int realTimePriority)
{
    sched_param param{};
    param.sched_priority = realTimePriority;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0)
        return ThreadPriority::RealTime;
    // Linux keeps nice values per thread, hence the thread's own id.
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    if (setpriority(PRIO_PROCESS, tid, -10) == 0)
        return ThreadPriority::Raised;
    return ThreadPriority::Normal;
}

} // namespace kivo::player
