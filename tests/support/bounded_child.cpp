/*
 * Runs a call in a forked child and brings its text back through a pipe. The child writes with
 * WriteAll and exits, which closes the last write end, so the parent sees the end of the text.
 * RunInChild gathers blocks until that end or the deadline, then reaps the child.
 */
#include "bounded_child.h"

#include <chrono>
#include <exception>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

namespace {

void WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    // write may take only part of the text, so each pass goes on from what was taken.
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote <= 0)
            return;
        done += static_cast<std::size_t>(wrote);
    }
}

} // namespace

ChildOutcome RunInChild(const std::function<std::string()>& call, int deadlineMs)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return {};
    }
    if (child == 0) {
        ::close(channel[0]);
        std::string text;
        try {
            text = call();
        } catch (const std::exception& failure) {
            text = std::string("exception: ") + failure.what();
        } catch (...) {
            text = "exception";
        }
        WriteAll(channel[1], text);
        // No exit handlers: the parent's objects belong to the parent.
        ::_exit(0);
    }
    ::close(channel[1]);

    ChildOutcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    bool ended = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd wait{channel[0], POLLIN, 0};
        // A timeout or an interrupted poll goes back to the top, where the time left is worked out
        // again.
        if (::poll(&wait, 1, static_cast<int>(left)) <= 0)
            continue;
        char block[4096];
        const ssize_t got = ::read(channel[0], block, sizeof block);
        if (got <= 0) {
            ended = true;
            break;
        }
        outcome.text.append(block, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    // Without the kill, waitpid would wait for as long as the call hangs.
    if (!ended)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The pipe also ends when the child crashes, so the exit status must be 0 as well.
    outcome.finished = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return outcome;
}

} // namespace test_support
