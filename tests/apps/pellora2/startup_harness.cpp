// The application shell with this product's configuration, plus one slot that
// throws as soon as the event loop runs.
#include "musical_app.h"
#include "pellora_player_factory.h"

#include <QCoreApplication>
#include <QTimer>

#include <stdexcept>

static void ThrowOnceTheLoopRuns()
{
    QTimer::singleShot(0, [] { throw std::runtime_error("boom from a slot"); });
}
Q_COREAPP_STARTUP_FUNCTION(ThrowOnceTheLoopRuns)

int main(int argc, char** argv)
{
    int status = 0;
    {
        kivo::qt::MusicalApp app(argc, argv, std::make_unique<kivo::qt::PelloraPlayerFactory>());
        status = app.ExitStatus();
    }
    return status;
}
