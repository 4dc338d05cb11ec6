/*
 * Reports a fatal start-up error in a dialog and blocks in the application's event loop until that
 * dialog is hidden.
 */
#include "fatal_error_window.h"

#include "dialog_controller.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>
#include <QQmlEngine>
#include <QWindow>

namespace kivo::qt {

namespace {

constexpr int kErrorType = 0;

} // namespace

bool FatalErrorWindow::HasScreen()
{
    const QString platform = QGuiApplication::platformName();
    // The platform name is empty while no QGuiApplication exists, which counts as no screen.
    return !platform.isEmpty() && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

QString FatalErrorWindow::Message(const QString& what, const QString& logPath)
{
    return QStringLiteral("The application has to close:\n\n") + what
        + QStringLiteral("\n\nThe details are in the error log \"") + logPath + QStringLiteral("\".");
}

void FatalErrorWindow::ShowAndWait(QQmlEngine& engine, const QString& message)
{
    DialogController dialog(message.toStdString(), kTitle, kErrorType, nullptr, &engine);
    auto* window = qobject_cast<QWindow*>(dialog.GetQmlObject());
    // A window that is not visible would never send the hide that ends the loop below.
    if (!window || !window->isVisible())
        return;
    // Declared after the dialog and so destroyed before it: the connection is gone when the dialog
    // goes, and its teardown cannot call exit().
    QObject context;
    QObject::connect(window, &QWindow::visibleChanged, &context, [](bool visible) {
        if (!visible)
            QCoreApplication::exit(0);
    });
    // The application's own loop: a plain event loop would end at once after
    // the exit that ended the first one.
    QCoreApplication::exec();
}

} // namespace kivo::qt
