/*
 * Creates an input window from a small inline QML document and passes the entered text to a
 * callback on acceptance. The constructor does the work in a fixed order and makes the window
 * visible last. Load and creation errors go to standard error and leave the window pointer null;
 * the setters and the slot then do nothing, and GetQmlObject returns null.
 */
#include "input_dialog_controller.h"

#include "checked_connect.h"
#include "dialog_type.h"
#include "qml_engine_setup.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>

#include <exception>
#include <iostream>

namespace kivo::qt {

namespace {

// Qt 6.4 cannot load a type from a module by name; a one-line document that
// imports the module does the same.
const QByteArray kInputWindowDocument("import com.velmoraworks.kivo_ui\nFlatInputWindow {}\n");
const QUrl kInputWindowDocumentUrl(QStringLiteral("qrc:/kivo_ui/input_dialog.qml"));

} // namespace

InputDialogController::InputDialogController(const std::string& message, const std::string& title,
                                             int type, QObject* parent, QQmlEngine* engine,
                                             AcceptedCallback acceptedCallback, bool showConfirmation)
    : QObject(parent)
{
    // The engine is dereferenced, so it must not be null. The path has to be added before setData,
    // which resolves the document's import.
    AddModuleImportPath(*engine);
    QQmlComponent component(engine);
    component.setData(kInputWindowDocument, kInputWindowDocumentUrl);
    if (component.isError()) {
        for (const QQmlError& error : component.errors())
            std::cerr << error.toString().toStdString() << "\n";
        return;
    }

    // Given at creation, so the window's bindings see this value from the start.
    QObject* window = component.createWithInitialProperties(
        {{QStringLiteral("showConfirmation"), showConfirmation}});
    if (!window) {
        for (const QQmlError& error : component.errors())
            std::cerr << error.toString().toStdString() << "\n";
        return;
    }
    // This guarded pointer turns null when the window is destroyed elsewhere, so later calls do
    // not reach a dead object.
    window_ = window;
    CheckedSetProperty(window, "title", QString::fromStdString(title));
    CheckedSetProperty(window, "text", QString::fromStdString(message));
    CheckedSetProperty(window, "type", DialogTypeName(type));

    // Connected first, so the callback runs before any handler a caller adds.
    CheckedConnect(window, SIGNAL(accepted()), this, SLOT(accepted()));
    // Stored before the window becomes visible, so that an acceptance finds it in place.
    acceptedCallback_ = std::move(acceptedCallback);
    CheckedSetProperty(window, "visible", true);
}

QObject* InputDialogController::GetQmlObject() const
{
    return window_;
}

void InputDialogController::SetConfirmationPreamble(const QString& preamble)
{
    SetProperty(QStringLiteral("confirmationPreamble"), preamble);
}

void InputDialogController::SetProperty(const QString& name, const QVariant& value)
{
    if (window_)
        CheckedSetProperty(window_, name.toUtf8().constData(), value);
}

void InputDialogController::accepted()
{
    if (!window_ || !acceptedCallback_)
        return;
    // A window without this property gives an empty string, and the callback still runs.
    const QString value = window_->property("value").toString();
    try {
        acceptedCallback_(value.toStdString());
    } catch (const std::exception& e) {
        std::cerr << "Input dialog: " << e.what() << "\n";
    }
}

} // namespace kivo::qt
