/*
 * Gives the shared application this product's factory, which supplies its configuration.
 */
#include "pellora_app.h"

#include "pellora_player_factory.h"

namespace kivo::qt {

PelloraApp::PelloraApp(int argc, char** argv)
    : MusicalApp(argc, argv, std::make_unique<PelloraPlayerFactory>())
{
}

} // namespace kivo::qt
