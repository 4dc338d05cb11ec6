#pragma once

#include "dual_roled_list_model.h"
#include "network_item.h"

#include "kivo_core/network_path.h"

#include <memory>

namespace kivo {

// The show's OSC network destinations, a snapshot of the player's list:
// changes reach the change log only when their owner hands the rows over.
class NetworkListModel : public DualRoledListModel
{
public:
    enum NetworkRoles { NameRole = SecondRole + 1, IpAddressRole, NetworkIdRole, ModeRole, PortRole };

    explicit NetworkListModel(const CL::NetworkPathVectorT& networks);

    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    void addNetwork(std::shared_ptr<NetworkItem> item);
    // A row's item changed in place: every role of it.
    void networkChanged(int row);
    // "NETWORK" and the smallest number from the row count up that no row
    // has as its id.
    QString uniqueNetworkId() const;

private:
    NetworkItem* NetworkAt(int row) const;
};

} // namespace kivo
