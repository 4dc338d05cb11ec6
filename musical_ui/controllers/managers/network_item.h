#pragma once

#include "dual_role_item.h"

#include <QString>

#include <cstdint>

namespace kivo {

// One OSC network destination: shown by its name and by its address, port
// and mode ("127.0.0.1:8001, UDP").
class NetworkItem : public DualRoleItem
{
public:
    QString first() const override;
    QString second() const override;

    std::int32_t port = 8001;
    QString name = QStringLiteral("Network Destination");
    QString ipAddress = QStringLiteral("127.0.0.1");
    QString networkId;
    QString mode = QStringLiteral("udp");
};

} // namespace kivo
