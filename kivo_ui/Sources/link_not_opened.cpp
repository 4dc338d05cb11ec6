#include "link_not_opened.h"

namespace kivo::qt {

std::string LinkNotOpened::Message(const QString& url)
{
    // The address stands on a line of its own, so no full stop sticks to it.
    return QStringLiteral("No web browser could be started to open this address:\n\n%1\n\nPlease open it in "
                          "your web browser yourself.")
        .arg(url)
        .toUtf8()
        .toStdString();
}

} // namespace kivo::qt
