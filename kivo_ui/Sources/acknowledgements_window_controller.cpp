/*
 * Opens a window from a QML resource and puts the text of a file into it. The base class gets the
 * window's address; the constructor reads the file only when there is a window to fill. A file
 * that cannot be opened shows an error sentence in place of the notices.
 */
#include "acknowledgements_window_controller.h"

#include "checked_connect.h"
#include "dialog_type.h"

#include <QFile>
#include <QTextStream>
#include <QUrl>

namespace kivo::qt {

namespace {

const QUrl kAcknowledgementsWindowUrl(
    QStringLiteral("qrc:/qt/qml/com/velmoraworks/kivo_ui/qml/organisms/AcknowledgementsWindow.qml"));

QString ReadAcknowledgements(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("Error: Unable to Load Acknowledgements.");
    QTextStream stream(&file);
    return stream.readAll();
}

} // namespace

AcknowledgementsWindowController::AcknowledgementsWindowController(QObject* parent, QQmlEngine* engine,
                                                                   const QString& acknowledgementsPath)
    : QmlController(engine, kAcknowledgementsWindowUrl, DialogParentItem(parent), true)
{
    if (QObject* window = GetQmlObject())
        CheckedSetProperty(window, "acknowledgementText", ReadAcknowledgements(acknowledgementsPath));
}

} // namespace kivo::qt
