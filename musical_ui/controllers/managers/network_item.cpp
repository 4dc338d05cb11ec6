/*
 * Composes both texts from the current fields on each call, so an edited field shows at the next
 * read.
 */
#include "network_item.h"

namespace kivo {

QString NetworkItem::first() const
{
    return name;
}

QString NetworkItem::second() const
{
    return ipAddress + QLatin1Char(':') + QString::number(port) + QStringLiteral(", ") + mode.toUpper();
}

} // namespace kivo
