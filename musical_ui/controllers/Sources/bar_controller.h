#pragma once

#include "qml_controller.h"

#include <QString>

namespace kivo::qt {

// One bar or beat line of the bars-and-beats ruler with its label. Beat
// lines fade out below the fade threshold of the scale; bar lines never do.
class BarController : public QmlController
{
    Q_OBJECT

public:
    // Position in base pixels.
    BarController(const QString& label, int basePosition, bool isBar, double initialScale, QQmlEngine* engine,
                  QQuickItem* parentItem);
    ~BarController() override;

    // Initializing shows or hides at once; otherwise the view fades.
    void SetViewScale(double scale, bool initializing);
    // Shows or hides the line at once. The ruler uses this rather than the
    // base's SetVisible, so that the line knows what it last asked for.
    void ShowNow(bool visible);
    // Each is asked for on every scale step of a zoom; only a change of
    // direction reaches the view.
    void FadeIn();
    void FadeOut();

    bool IsBar() const { return isBar_; }
    const QString& Label() const { return label_; }
    double ViewScale() const { return viewScale_; }
    void SetEndBar(bool isEndBar);
    void SetShowLabel(bool showLabel);

    static constexpr double kFadeThreshold = 1.0;

private:
    enum class Asked { Nothing, Shown, FadingIn, FadingOut, Hidden };

    double viewScale_ = 1.0;
    bool isBar_ = true;
    QString label_;
    double fadeThreshold_ = kFadeThreshold;
    Asked asked_ = Asked::Nothing;
    int labelShown_ = -1; // unknown
};

} // namespace kivo::qt
