#pragma once

#include "musical_app.h"

namespace kivo::qt {

// The product's application: the shared application with this product's configuration.
class PelloraApp : public MusicalApp
{
    Q_OBJECT

public:
    PelloraApp(int argc, char** argv);
};

} // namespace kivo::qt
