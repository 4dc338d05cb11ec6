#pragma once

#include "qml_controller.h"

#include <QString>

#include <memory>
#include <string>

class QObject;
class QQmlEngine;

namespace kivo {
class AppSettings;
}

namespace kivo::qt {

// Shows one message dialog window and remembers the user's "Do not show
// again" choice for it. The window lives as long as the controller.
class DialogController : public QmlController
{
    Q_OBJECT

public:
    DialogController(const std::string& message, const std::string& title, int type, QObject* parent,
                     QQmlEngine* engine);
    DialogController(const std::string& message, const std::string& title, int type, QObject* parent,
                     QQmlEngine* engine, std::shared_ptr<kivo::AppSettings> settings, bool showCheckbox,
                     const std::string& dialogId, bool makeNeverShowSecret, bool largerWindow,
                     bool acknowledgeCheckbox, const std::string& okCheckboxString);

public slots:
    void onCheckboxConfirmed();

private:
    bool MayShow() const;

    std::shared_ptr<kivo::AppSettings> settings_;
    QString dialogId_;
};

} // namespace kivo::qt
