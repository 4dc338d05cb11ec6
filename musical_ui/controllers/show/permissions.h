#pragma once

#include <QMetaType>

// The user's rights, handed by value between the controllers.
struct Permissions
{
    // The user may change the change log.
    bool edit = false;
};

Q_DECLARE_METATYPE(Permissions)
