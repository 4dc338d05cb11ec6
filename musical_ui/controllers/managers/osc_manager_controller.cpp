/*
 * Runs a dialog whose edits stay local until it is confirmed. The constructor fills a list model
 * from the player and binds it and the listening settings to the QML view; the view's signals then
 * call the slots, which add or alter rows in that model. OK reads everything back as one settings
 * object and one vector of destinations and emits both. Without a view networks_ stays null, so
 * the slots that touch the rows test it first.
 */
#include "osc_manager_controller.h"

#include "checked_connect.h"
#include "network_item.h"
#include "network_list_model.h"
#include "qlab_file_writer.h"

#include "kivo_player_core/interface.h"

#include <QQuickWindow>
#include <QVariant>

#include <iostream>
#include <stdexcept>

namespace kivo::qt {

namespace {

QObject* EditWindow(QObject* view)
{
    return view ? view->property("networkEditWindow").value<QObject*>() : nullptr;
}

} // namespace

OscManagerController::OscManagerController(QQmlEngine* engine, kivo::osc::OscSettings settings,
                                           std::shared_ptr<Interface> player, QQuickItem* parentItem)
    : QmlController(engine, QUrl(QString::fromLatin1(kWindowUrl)), parentItem, true), player_(std::move(player))
{
    QObject* view = GetQmlObject();
    if (!view)
        return;
    networks_ = std::make_unique<kivo::NetworkListModel>(player_ ? player_->GetNetworks() : CL::NetworkPathVectorT());
    CheckedSetProperty(view, "oscListenPortString", QString::number(settings.oscListenPort));
    CheckedSetProperty(view, "oscEnabled", settings.oscEnabled);
    CheckedSetProperty(view, "networkModel", QVariant::fromValue<QObject*>(networks_.get()));
    // The string form matches signal and slot signatures at run time, so a parameter changed on
    // the QML or the C++ side alone is not caught by the compiler.
    CheckedConnect(view, SIGNAL(okay()), this, SLOT(onOkayClicked_()));
    CheckedConnect(view, SIGNAL(exportQLab(QString)), this, SLOT(exportQLab_(QString)));
    CheckedConnect(view, SIGNAL(createNetwork(QString, int, QString, QString)), this,
                   SLOT(onCreateNetwork_(QString, int, QString, QString)));
    CheckedConnect(view, SIGNAL(editNetwork(int, QString, int, QString, QString, QString)), this,
                   SLOT(onEditNetwork_(int, QString, int, QString, QString, QString)));
}

OscManagerController::~OscManagerController()
{
    if (QObject* view = GetQmlObject()) {
        // Cut first, so that nothing the view emits while it is taken down calls a slot of a
        // half-destroyed controller.
        view->disconnect(this);
        // The view lives on until its deferred delete; it must not read a
        // model that is gone.
        CheckedSetProperty(view, "networkModel", QVariant::fromValue<QObject*>(nullptr));
    }
    networks_.reset();
    player_.reset();
}

void OscManagerController::ShowWindow()
{
    SetVisible(true);
    if (auto* window = qobject_cast<QQuickWindow*>(GetQmlObject()))
        window->requestActivate();
}

// For example "8000" gives 8000, "70000" gives -1 and "abc" gives 0. IsPort accepts 0, so
// onOkayClicked_ refuses only the -1 case.
int OscManagerController::ListenPortFromText(const QString& text)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    if (!ok)
        return 0;
    return value >= 0 && value <= 65535 ? static_cast<int>(value) : -1;
}

void OscManagerController::SetViewProperty(const char* name, const QVariant& value)
{
    if (QObject* view = GetQmlObject())
        CheckedSetProperty(view, name, value);
}

CL::NetworkPathVectorT OscManagerController::CollectNetworks() const
{
    CL::NetworkPathVectorT paths;
    for (int row = 0; row < networks_->rowCount(); ++row) {
        const auto text = [&](const char* role) { return networks_->dataStr(row, role).toString().toStdString(); };
        const int port = networks_->dataStr(row, "port").toInt();
        // Any mode but the exact lower-case "tcp" is handed on as 0.
        const std::uint8_t transport = networks_->dataStr(row, "mode").toString() == "tcp" ? 1 : 0;
        // Ports that came through onCreateNetwork_ or onEditNetwork_ were held to 0 ... 65535, so
        // the cast to 16 bits does not change them.
        paths.emplace_back(text("name"), text("networkId"), text("ipAddress"), static_cast<std::uint16_t>(port),
                           transport);
    }
    return paths;
}

void OscManagerController::onOkayClicked_()
{
    QObject* view = GetQmlObject();
    if (!view || !networks_)
        return;
    const int port = ListenPortFromText(view->property("oscListenPortString").toString());
    if (!IsPort(port)) {
        SetViewProperty("listenPortMessage", QString::fromLatin1(kPortRefusedText));
        return;
    }
    SetViewProperty("listenPortMessage", QString());
    const kivo::osc::OscSettings settings(view->property("oscEnabled").toBool(), port);
    // A named variable is needed: the signal takes the vector by non-const reference, which a
    // temporary cannot bind to.
    CL::NetworkPathVectorT paths = CollectNetworks();
    emit oscSettingsUpdated(settings, paths);
    SetVisible(false);
}

void OscManagerController::exportQLab_(QString folder)
{
    try {
        kivo::osc::QLabFileWriter(player_).WriteToFolder(folder);
    } catch (const std::exception& e) {
        std::cerr << kExportFailedText << e.what() << std::endl;
        emit error(std::string(kExportFailedText) + e.what(), kExportFailedTitle);
    }
}

bool OscManagerController::CheckDestinationPort(int port)
{
    // With no editor window the verdict is still returned; only the message is dropped.
    QObject* editor = EditWindow(GetQmlObject());
    const bool accepted = IsPort(port);
    if (editor)
        CheckedSetProperty(editor, "portMessage", accepted ? QString() : QString::fromLatin1(kPortRefusedText));
    return accepted;
}

void OscManagerController::onCreateNetwork_(QString ip, int port, QString mode, QString name)
{
    if (!networks_ || !CheckDestinationPort(port))
        return;
    auto item = std::make_shared<kivo::NetworkItem>();
    item->ipAddress = ip;
    item->port = port;
    item->mode = mode;
    item->name = name;
    // Asked for before the row is added, so the new item does not count itself: with two rows
    // holding NETWORK1 and NETWORK2 the search starts at 2, which is taken, and gives NETWORK3.
    item->networkId = networks_->uniqueNetworkId();
    networks_->addNetwork(item);
}

void OscManagerController::onEditNetwork_(int index, QString ip, int port, QString mode, QString name,
                                          QString networkId)
{
    // The row is tested before the port because CheckDestinationPort also writes the editor's
    // message; an index that does not exist leaves that message alone.
    if (!networks_ || index < 0 || index >= networks_->rowCount() || !CheckDestinationPort(port))
        return;
    const QModelIndex at = networks_->index(index);
    networks_->setData(at, ip, kivo::NetworkListModel::IpAddressRole);
    networks_->setData(at, port, kivo::NetworkListModel::PortRole);
    networks_->setData(at, mode, kivo::NetworkListModel::ModeRole);
    networks_->setData(at, name, kivo::NetworkListModel::NameRole);
    networks_->setData(at, networkId, kivo::NetworkListModel::NetworkIdRole);
    networks_->networkChanged(index);
}

} // namespace kivo::qt
