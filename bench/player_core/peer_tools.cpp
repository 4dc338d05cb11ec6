/*
 * Builds the argument lists for ecasound and rubberband, runs each as a child process and reads
 * its CPU time from the kernel's accounting for that child. The public functions all go through
 * RunCpuSeconds, which turns a failure into -1. The mix to a file keeps only whether that
 * succeeded and drops the figure.
 */
#include "peer_tools.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

namespace {

// Runs a program quietly and gives its CPU seconds, or -1.
double RunCpuSeconds(const std::string& program, std::vector<std::string> args)
{
    if (access(program.c_str(), X_OK) != 0)
        return -1;
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so that vector must not change before execv.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // A death by signal and a nonzero exit both count as failure, including the 127 of a child
    // whose execv failed.
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

std::vector<std::string> EcasoundMix(const std::vector<std::string>& files, double seconds, const std::string& out)
{
    std::vector<std::string> args{"ecasound", "-q", "-f:16,2,48000"};
    std::string chains;
    // Two files give -a:1 -i:first -a:2 -i:second, and then -a:1,2 puts both chains on the one
    // output.
    for (size_t i = 0; i < files.size(); ++i) {
        args.push_back("-a:" + std::to_string(i + 1));
        args.push_back("-i:" + files[i]);
        chains += (i ? "," : "") + std::to_string(i + 1);
    }
    args.push_back("-a:" + chains);
    args.push_back("-o:" + out);
    // Fractions are cut: 60.9 seconds become 60.
    args.push_back("-t:" + std::to_string(static_cast<int>(seconds)));
    return args;
}

} // namespace

double EcasoundPacedCpuSeconds(const std::vector<std::string>& files, double seconds)
{
    return RunCpuSeconds("/usr/bin/ecasound", EcasoundMix(files, seconds, "rtnull"));
}

bool EcasoundMixToFile(const std::vector<std::string>& files, double seconds, const std::string& out)
{
    return RunCpuSeconds("/usr/bin/ecasound", EcasoundMix(files, seconds, out)) >= 0;
}

double RubberbandCpuSeconds(const std::string& in, const std::string& out, double timeRatio, int semitones)
{
    return RunCpuSeconds("/usr/bin/rubberband", {"rubberband", "-q", "-2", "-t", std::to_string(timeRatio), "-p",
                                                 std::to_string(semitones), in, out});
}

} // namespace bench
