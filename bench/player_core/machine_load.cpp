/*
 * Forks children that spin until killed, and kills and reaps them in the destructor, so the load
 * lasts as long as the object. A failed fork is skipped, leaving Count() below the number asked
 * for.
 */
#include "machine_load.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

MachineLoad::MachineLoad(int processes)
{
    for (int i = 0; i < processes; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            // Gone with the bench, however it ends.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            volatile unsigned long spin = 0;
            for (;;)
                spin = spin + 1;
        }
        if (pid > 0)
            children_.push_back(pid);
    }
}

MachineLoad::~MachineLoad()
{
    for (pid_t pid : children_)
        kill(pid, SIGKILL);
    for (pid_t pid : children_)
        waitpid(pid, nullptr, 0);
}

} // namespace bench
