#pragma once

#include <QString>

namespace kivo::paths {

// The per-user data base folder (the XDG data location on Linux). Products
// keep their own folder beneath it, named by their product key.
QString UserDataBasePath();

} // namespace kivo::paths
