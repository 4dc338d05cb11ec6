#pragma once

#include "retired_controllers.h"

#include <memory>
#include <utility>

namespace kivo::qt {

// Holds at most one controller of one window. A new controller replaces the
// held one; the one replaced or released is retired, never deleted on the
// spot, so a holder may be emptied from inside the held controller's own
// signals.
template <class Controller>
class ControllerHolder
{
public:
    explicit ControllerHolder(RetiredControllers& retired) : retired_(retired) {}
    ~ControllerHolder() { Release(); }
    ControllerHolder(const ControllerHolder&) = delete;
    ControllerHolder& operator=(const ControllerHolder&) = delete;

    Controller* Replace(std::unique_ptr<Controller> next)
    {
        Release();
        held_ = std::move(next);
        return held_.get();
    }

    void Release()
    {
        if (held_)
            retired_.Retire(std::move(held_));
    }

    Controller* Get() const { return held_.get(); }
    explicit operator bool() const { return static_cast<bool>(held_); }

private:
    RetiredControllers& retired_;
    std::unique_ptr<Controller> held_;
};

} // namespace kivo::qt
