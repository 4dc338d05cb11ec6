/*
 * Asks Linux for SCHED_FIFO scheduling and, where it is refused, for nice level -10 instead, for
 * the calling thread or for the process's threads of a given name. Named threads are found through
 * /proc/self/task, whose entries are thread ids.
 */
#include "devices/thread_priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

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
    // Linux keeps the nice value per thread, so the kernel's thread id is needed here; a pthread_t
    // would not do.
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    if (setpriority(PRIO_PROCESS, tid, -10) == 0)
        return ThreadPriority::Raised;
    return ThreadPriority::Normal;
}

ThreadPriority RaiseThreadsNamed(const std::string& name, int realTimePriority, std::string* refusal)
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return ThreadPriority::Normal;
    bool any = false;
    // Starts at the best result and only gets worse: one thread at RealTime and one at Raised give
    // Raised.
    ThreadPriority least = ThreadPriority::RealTime;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::string comm;
        // The kernel cuts thread names to 15 characters, so a longer name matches nothing. A
        // thread that ended since readdir reads as an empty name.
        std::getline(std::ifstream(std::string("/proc/self/task/") + entry->d_name + "/comm"), comm);
        if (comm != name)
            continue;
        any = true;
        const auto tid = static_cast<pid_t>(std::atoi(entry->d_name));
        sched_param param{};
        param.sched_priority = realTimePriority;
        if (sched_setscheduler(tid, SCHED_FIFO, &param) == 0)
            continue;
        // Saved at once, since the calls below may change errno.
        const int error = errno;
        if (refusal)
            *refusal = std::string("real-time scheduling refused (") + std::strerror(error) + ")";
        const ThreadPriority got = setpriority(PRIO_PROCESS, static_cast<id_t>(tid), -10) == 0 ? ThreadPriority::Raised
                                                                                               : ThreadPriority::Normal;
        if (static_cast<int>(got) > static_cast<int>(least))
            least = got;
    }
    closedir(tasks);
    return any ? least : ThreadPriority::Normal;
}

} // namespace kivo::player
