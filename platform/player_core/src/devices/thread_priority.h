#pragma once

#include <string>

namespace kivo::player {

// Audio threads ask for real-time scheduling where the system permits it and
// otherwise for a better nice level; both may be refused, which only costs
// headroom under load. Returns what the calling thread got; why real-time
// scheduling was refused goes to refusal.
enum class ThreadPriority { RealTime, Raised, Normal };
ThreadPriority RaiseThisThread(int realTimePriority, std::string* refusal = nullptr);

// The same for the process's threads of this name (another library's, such
// as a sound server client's own I/O thread); the least any of them got,
// Normal when there is none.
ThreadPriority RaiseThreadsNamed(const std::string& name, int realTimePriority, std::string* refusal = nullptr);

} // namespace kivo::player
