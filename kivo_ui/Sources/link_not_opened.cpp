#include "link_not_opened.h"

namespace kivo::qt {

std::string LinkNotOpened::Message(const QString& url)
{
    return QStringLiteral("No web browser could be started to open %1. Please open this address in your web "
                          "browser yourself.")
        .arg(url)
        .toUtf8()
        .toStdString();
}

} // namespace kivo::qt
