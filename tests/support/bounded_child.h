#pragma once

#include <functional>
#include <string>

// Runs a call that might hang (a read of a named pipe, of an endless device)
// in a child process, so that a test fails by its deadline instead of
// hanging, and the hung call dies with the child.
namespace test_support {

struct ChildOutcome
{
    // False when the deadline passed (or the child died) before the call
    // returned.
    bool finished = false;
    // What the call returned.
    std::string text;
};

// The child runs `call` and hands back its text; it is killed at the deadline.
ChildOutcome RunInChild(const std::function<std::string()>& call, int deadlineMs);

} // namespace test_support
