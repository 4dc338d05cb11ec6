#pragma once

#include "qml_controller.h"

#include "osc_settings.h"

#include "kivo_core/network_path.h"

#include <QString>

#include <memory>

class Interface;
class QQmlEngine;
class QQuickItem;

namespace kivo {
class NetworkListModel;
}

namespace kivo::qt {

// The "OSC Manager" window: incoming OSC on or off, the listening port, the
// QLab patch file export and the show's OSC network destinations. Nothing
// is applied before OK hands the settings and the whole destination list on.
class OscManagerController : public QmlController
{
    Q_OBJECT

public:
    static constexpr const char* kWindowUrl = "qrc:/qt/qml/com/velmoraworks/musical_ui/qml/managers/OscManager.qml";
    static constexpr const char* kPortRefusedText = "The port must be a whole number from 0 to 65535.";
    static constexpr const char* kExportFailedTitle = "QLab Export Failed";
    static constexpr const char* kExportFailedText = "Error exporting qlab: ";

    // A view that could not be made leaves the controller without rows and
    // deaf; the view's errors are on standard error.
    OscManagerController(QQmlEngine* engine, kivo::osc::OscSettings settings, std::shared_ptr<Interface> player,
                         QQuickItem* parentItem);
    ~OscManagerController() override;

    void ShowWindow();
    kivo::NetworkListModel* GetNetworkModel() const { return networks_.get(); }

    // A port text as the window reads it: not a number gives 0; a number
    // outside 0 ... 65535 gives -1.
    static int ListenPortFromText(const QString& text);
    static bool IsPort(int port) { return port >= 0 && port <= 65535; }

signals:
    void oscSettingsUpdated(kivo::osc::OscSettings settings, CL::NetworkPathVectorT& newNetworks);

public slots:
    void onOkayClicked_();
    void exportQLab_(QString folder);
    void onCreateNetwork_(QString ip, int port, QString mode, QString name);
    void onEditNetwork_(int index, QString ip, int port, QString mode, QString name, QString networkId);

private:
    CL::NetworkPathVectorT CollectNetworks() const;
    // Shown in the window; an empty text clears it. False when refused.
    bool CheckDestinationPort(int port);
    void SetViewProperty(const char* name, const QVariant& value);

    std::shared_ptr<Interface> player_;
    std::unique_ptr<kivo::NetworkListModel> networks_;
};

} // namespace kivo::qt
