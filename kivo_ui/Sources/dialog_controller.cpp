/*
 * Shows a message dialog built from a QML resource, unless the settings say it is no longer
 * wanted. The title and text go to the base class as initial properties; the constructor body then
 * asks MayShow, sets the options and makes the window visible last. When the window reports its
 * checkbox confirmed, the choice is stored under the dialog id, where the next MayShow for that id
 * looks it up.
 */
#include "dialog_controller.h"

#include "app_settings.h"
#include "checked_connect.h"
#include "dialog_type.h"

#include "kit/outside_text.h"

#include <QUrl>
#include <QVariantMap>

namespace kivo::qt {

namespace {

const QUrl kDialogWindowUrl(QStringLiteral("qrc:/qt/qml/com/velmoraworks/kivo_ui/qml/organisms/FlatDialogWindow.qml"));

// Messages quote names from files and the web service; what they carry must
// not reverse or break the text around them. The message's own lines stay.
QVariantMap InitialProperties(const std::string& message, const std::string& title)
{
    using namespace kit::outside_text;
    return {
        {QStringLiteral("title"), QString::fromStdString(ForScreen(title))},
        {QStringLiteral("text"), QString::fromStdString(ForScreen(message, LineBreaks::Keep))},
    };
}

} // namespace

// The plain form passes no settings and an empty id, so MayShow lets it through and a confirmed
// checkbox stores nothing.
DialogController::DialogController(const std::string& message, const std::string& title, int type,
                                   QObject* parent, QQmlEngine* engine)
    : DialogController(message, title, type, parent, engine, nullptr, false, std::string(), false, false,
                       false, "Acknowledge")
{
}

DialogController::DialogController(const std::string& message, const std::string& title, int type,
                                   QObject* parent, QQmlEngine* engine,
                                   std::shared_ptr<kivo::AppSettings> settings, bool showCheckbox,
                                   const std::string& dialogId, bool makeNeverShowSecret,
                                   bool largerWindow, bool acknowledgeCheckbox,
                                   const std::string& okCheckboxString)
    : QmlController(engine, kDialogWindowUrl, DialogParentItem(parent), true,
                    InitialProperties(message, title))
    , settings_(std::move(settings))
    , dialogId_(QString::fromStdString(dialogId))
{
    QObject* window = GetQmlObject();
    // The window object exists by now, so a dialog the user has turned off is held back by
    // returning before SetVisible.
    if (!window || !MayShow())
        return;

    CheckedSetProperty(window, "type", DialogTypeName(type));
    if (showCheckbox)
        CheckedSetProperty(window, "showCheckbox", true);
    // Connected even when no checkbox is asked for; the slot itself ignores dialogs without
    // settings or an id.
    CheckedConnect(window, SIGNAL(checkboxConfirmed()), this, SLOT(onCheckboxConfirmed()));
    if (acknowledgeCheckbox)
        CheckedSetProperty(window, "acknowledgeCheckbox", true);
    CheckedSetProperty(window, "okCheckboxString", QString::fromStdString(okCheckboxString));
    if (largerWindow)
        CheckedSetProperty(window, "largerWindow", true);
    if (makeNeverShowSecret)
        CheckedSetProperty(window, "makeNeverShowSecret", true);
    SetVisible(true);
}

bool DialogController::MayShow() const
{
    // With no settings or no id there is no stored choice to ask for, so the dialog shows.
    if (!settings_ || dialogId_.isEmpty())
        return true;
    return settings_->ShouldShowDialog(dialogId_);
}

void DialogController::onCheckboxConfirmed()
{
    if (!settings_ || dialogId_.isEmpty())
        return;
    settings_->SetShowDialog(dialogId_, false);
}

} // namespace kivo::qt
