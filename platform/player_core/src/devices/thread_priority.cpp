#include "devices/thread_priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace kivo::player {

ThreadPriority RaiseThisThread(int realTimePriority, std::string* refusal)
{
    sched_param param{};
    param.sched_priority = realTimePriority;
    const int error = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    if (error == 0)
        return ThreadPriority::RealTime;
    if (refusal)
        *refusal = std::string("real-time scheduling refused (") + std::strerror(error) + ")";
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    if (setpriority(PRIO_PROCESS, tid, -10) == 0)
        return ThreadPriority::Raised;
    return ThreadPriority::Normal;
}

} // namespace kivo::player
