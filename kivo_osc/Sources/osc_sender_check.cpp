/*
 * Compares a sender with the loopback range and with the subnet of each local interface.
 */
#include "osc_sender_check.h"

namespace kivo::osc {

bool IsAcceptedOscSender(const QHostAddress& sender, const QList<QNetworkAddressEntry>& localAddresses)
{
    const QHostAddress from = Unmapped(sender);
    if (from.isNull())
        return false;
    if (from.isLoopback())
        return true;
    for (const QNetworkAddressEntry& entry : localAddresses) {
        const QHostAddress local = entry.ip();
        const int prefix = entry.prefixLength();
        // A prefix of -1 means that the netmask is unknown, so the entry describes no subnet to
        // compare with.
        if (local.isNull() || prefix < 0 || local.protocol() != from.protocol())
            continue;
        if (from.isInSubnet(local, prefix))
            return true;
    }
    return false;
}

} // namespace kivo::osc
