/*
 * Drives one QML time bar view, whose position, label and kind are fixed at construction. A change
 * of scale goes to the view and, for items that are not bars, also decides against a threshold
 * whether the item is visible. The last visibility asked for is remembered, so that repeated scale
 * changes do not restart a running fade.
 */
#include "bar_controller.h"

#include <QMetaObject>
#include <QVariant>

namespace kivo::qt {

namespace {

const QUrl kBarView("qrc:/qt/qml/com/velmoraworks/musical_ui/qml/TimeBar.qml");

} // namespace

BarController::BarController(const QString& label, int basePosition, bool isBar, double initialScale,
                             QQmlEngine* engine, QQuickItem* parentItem)
    : QmlController(engine, kBarView, parentItem, true,
                    {{QStringLiteral("basePos"), basePosition},
                     {QStringLiteral("barLabel"), label},
                     {QStringLiteral("isBar"), isBar}})
    , isBar_(isBar)
    , label_(label)
{
    // The first scale shows or hides the item at once, without a fade.
    SetViewScale(initialScale, true);
}

BarController::~BarController() = default;

void BarController::SetViewScale(double scale, bool initializing)
{
    if (scale == viewScale_)
        return;
    // Stored before the fades are called, because FadeIn compares this value with the threshold.
    viewScale_ = scale;
    QObject* view = GetQmlObject();
    if (!view)
        return;
    view->setProperty("viewScale", scale);
    if (isBar_)
        return;
    // A scale equal to the threshold counts as shown, which agrees with FadeIn refusing only
    // smaller ones.
    const bool shown = scale >= fadeThreshold_;
    if (initializing)
        ShowNow(shown);
    else if (shown)
        FadeIn();
    else
        FadeOut();
}

void BarController::ShowNow(bool visible)
{
    if (!GetQmlObject())
        return;
    SetVisible(visible);
    asked_ = visible ? Asked::Shown : Asked::Hidden;
}

void BarController::FadeIn()
{
    if (viewScale_ < fadeThreshold_ && !isBar_)
        return;
    // Shown or fading in already: the view's fade-in would change nothing.
    if (asked_ == Asked::Shown || asked_ == Asked::FadingIn)
        return;
    if (QObject* view = GetQmlObject()) {
        QMetaObject::invokeMethod(view, "fadeInMethod");
        asked_ = Asked::FadingIn;
    }
}

void BarController::FadeOut()
{
    if (asked_ == Asked::FadingOut)
        return;
    if (QObject* view = GetQmlObject()) {
        QMetaObject::invokeMethod(view, "fadeOutMethod");
        asked_ = Asked::FadingOut;
    }
}

void BarController::SetEndBar(bool isEndBar)
{
    if (QObject* view = GetQmlObject())
        view->setProperty("isEndBar", isEndBar);
}

void BarController::SetShowLabel(bool showLabel)
{
    // Compared as 0 or 1. The value is stored only after a view has received it, so a call made
    // without a view does not block a later one.
    if (labelShown_ == int(showLabel))
        return;
    if (QObject* view = GetQmlObject()) {
        view->setProperty("showLabel", showLabel);
        labelShown_ = int(showLabel);
    }
}

} // namespace kivo::qt
