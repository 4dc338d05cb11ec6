/*
 * Extends the two-text list model with network destinations whose fields can be read and edited
 * one by one. The five network roles are handled here and the rest go to the base class. Rows come
 * from the given paths on construction or from addNetwork; code that edits an item directly has to
 * call networkChanged for views to reread it.
 */
#include "network_list_model.h"

namespace kivo {

namespace {

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

} // namespace

NetworkListModel::NetworkListModel(const CL::NetworkPathVectorT& networks) : DualRoledListModel(nullptr)
{
    for (const CL::NetworkPath& path : networks) {
        auto item = std::make_shared<NetworkItem>();
        item->name = FromUtf8(path.Name());
        item->ipAddress = FromUtf8(path.IpAddress());
        item->port = path.Port();
        item->networkId = FromUtf8(path.NetworkId());
        item->value = 0;
        // The transport is not read: cues go out over UDP.
        appendItem(item);
    }
}

NetworkItem* NetworkListModel::NetworkAt(int row) const
{
    // The base list can hold plain DualRoleItems, so the cast may yield null even for a valid row.
    return HasRow(row) ? dynamic_cast<NetworkItem*>(ItemAt(row).get()) : nullptr;
}

QVariant NetworkListModel::data(const QModelIndex& index, int role) const
{
    // The range test needs the network roles numbered without gaps from NameRole to PortRole; the
    // default branch below stands for PortRole.
    if (role < NameRole || role > PortRole)
        return DualRoledListModel::data(index, role);
    const NetworkItem* item = NetworkAt(index.row());
    if (!item)
        return {};
    switch (role) {
    case NameRole:
        return item->name;
    case IpAddressRole:
        return item->ipAddress;
    case NetworkIdRole:
        return item->networkId;
    case ModeRole:
        return item->mode;
    default:
        return item->port;
    }
}

bool NetworkListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!HasRow(index.row()))
        return false;
    if (role < NameRole || role > PortRole)
        return DualRoledListModel::setData(index, value, role);
    NetworkItem* item = NetworkAt(index.row());
    if (!item)
        return false;
    switch (role) {
    case NameRole:
        item->name = value.toString();
        break;
    case IpAddressRole:
        item->ipAddress = value.toString();
        break;
    case NetworkIdRole:
        item->networkId = value.toString();
        break;
    case ModeRole:
        item->mode = value.toString();
        break;
    default:
        item->port = value.toInt();
        break;
    }
    emit dataChanged(index, index, {role});
    return true;
}

QHash<int, QByteArray> NetworkListModel::roleNames() const
{
    // The base names stay in, so dataStr finds "first" and "name" alike.
    QHash<int, QByteArray> names = DualRoledListModel::roleNames();
    names.insert(NameRole, "name");
    names.insert(IpAddressRole, "ipAddress");
    names.insert(NetworkIdRole, "networkId");
    names.insert(ModeRole, "mode");
    names.insert(PortRole, "port");
    return names;
}

void NetworkListModel::addNetwork(std::shared_ptr<NetworkItem> item)
{
    appendItem(std::move(item));
}

void NetworkListModel::networkChanged(int row)
{
    if (!HasRow(row))
        return;
    const QModelIndex changed = index(row, 0);
    // An empty role list means that any role may have changed, which covers the composed texts as
    // well as the single fields.
    emit dataChanged(changed, changed, {});
}

QString NetworkListModel::uniqueNetworkId() const
{
    // With two rows, NETWORK0 and NETWORK2, n = 2 is taken and NETWORK3 is returned. The rows can
    // occupy no more candidates than there are rows, so the loop ends. The result is not reserved:
    // until a row carries it, a second call gives the same one.
    for (int n = rowCount();; ++n) {
        const QString candidate = QStringLiteral("NETWORK") + QString::number(n);
        bool taken = false;
        for (int row = 0; row < rowCount() && !taken; ++row) {
            const NetworkItem* item = NetworkAt(row);
            taken = item && item->networkId == candidate;
        }
        if (!taken)
            return candidate;
    }
}

} // namespace kivo
