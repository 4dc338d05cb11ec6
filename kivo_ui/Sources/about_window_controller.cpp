/*
 * Fills the About item's properties once, at construction, and wires its two signals to the slots
 * here. One opens a new acknowledgements window, the other turns an address that could not be
 * opened into an error signal. Without an item nothing is wired or filled.
 */
#include "about_window_controller.h"

#include "acknowledgements_window_controller.h"
#include "checked_connect.h"
#include "link_not_opened.h"

namespace kivo::qt {

AboutWindowController::AboutWindowController(QObject* aboutItem, QQmlEngine* engine, const QString& version,
                                             const QString& logoSource, const QString& acknowledgementsPath,
                                             const QString& versionIdentifier)
    : QmlController(aboutItem, engine)
    , acknowledgementsPath_(acknowledgementsPath)
{
    if (!aboutItem)
        return;
    CheckedConnect(aboutItem, SIGNAL(acknowledgementsClicked()), this, SLOT(AcknowledgementsClicked()));
    CheckedConnect(aboutItem, SIGNAL(linkNotOpened(QString)), this, SLOT(OpenLinkFailed(QString)));
    CheckedSetProperty(aboutItem, "version", version);
    CheckedSetProperty(aboutItem, "versionIdentifier", versionIdentifier);
    CheckedSetProperty(aboutItem, "logoSource", logoSource);
}

// Defined here because the unique_ptr needs the complete acknowledgements controller type, which
// the header only declares.
AboutWindowController::~AboutWindowController() = default;

void AboutWindowController::AcknowledgementsClicked()
{
    auto next = std::make_unique<AcknowledgementsWindowController>(GetQmlObject(), engine_,
                                                                   acknowledgementsPath_);
    // The old controller, now in next, is destroyed at the end of this scope, after its successor
    // has been built.
    std::swap(acknowledgementsController_, next);
}

void AboutWindowController::OpenLinkFailed(const QString& url)
{
    emit error(LinkNotOpened::Message(url), LinkNotOpened::kTitle);
}

} // namespace kivo::qt
