#pragma once

#include "qml_controller.h"

#include <QString>

#include <memory>

class QObject;
class QQmlEngine;

namespace kivo::qt {

class AcknowledgementsWindowController;

// Fills in the About popup of the main view and opens a fresh
// acknowledgements window each time the popup asks for one.
class AboutWindowController : public QmlController
{
    Q_OBJECT

public:
    AboutWindowController(QObject* aboutItem, QQmlEngine* engine, const QString& version,
                          const QString& logoSource, const QString& acknowledgementsPath,
                          const QString& versionIdentifier);
    ~AboutWindowController() override;

protected slots:
    void AcknowledgementsClicked();
    void OpenLinkFailed(const QString& url);

private:
    std::unique_ptr<AcknowledgementsWindowController> acknowledgementsController_;
    QString acknowledgementsPath_;
};

} // namespace kivo::qt
