#pragma once

#include "qml_controller.h"

#include <QObject>

#include <cstddef>
#include <memory>
#include <vector>

namespace kivo::qt {

// Controllers let go by their holders wait here until control is back in the
// event loop: a controller may be let go from inside one of its own signals,
// or by a press that its own window still handles. Once retired a controller
// reaches nothing and nothing reaches it, and its window is hidden. Those
// still waiting when this object goes are deleted with it.
class RetiredControllers : public QObject
{
    Q_OBJECT

public:
    RetiredControllers() = default;
    ~RetiredControllers() override;

    void Retire(std::unique_ptr<QmlController> controller);
    std::size_t Waiting() const { return retired_.size(); }

private:
    void DeleteRetired();

    std::vector<std::unique_ptr<QmlController>> retired_;
    bool deletionPosted_ = false;
};

} // namespace kivo::qt
