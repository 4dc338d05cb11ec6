/*
 * Asks Qt for the generic data folder, without an application name.
 */
#include "kivo_paths/user_data_paths.h"

#include <QStandardPaths>

namespace kivo::paths {

QString UserDataBasePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

} // namespace kivo::paths
