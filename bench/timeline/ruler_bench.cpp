// The bars-and-beats ruler on a 300-bar 4/4 song (1201 lines): the time of a
// full layout (lines planned, measured, collisions resolved), of releasing
// it, of one scale step of a zoom, and of rendering a frame at scale 1.0 and
// 0.15, also while the beat lines fade. Run by hand:
//   ruler_bench [layouts]
#include "bar_controller.h"
#include "bars_beats_event_sequence.h"
#include "bars_beats_view_controller.h"
#include "qml_engine_setup.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

// Drives one BarsBeatsViewController on a bare QML item. Song() makes the beat records, and main()
// lays them out again and again, then takes the same ruler through scale changes and grabbed
// frames, so each stage starts from the state the last one left. Figures takes nanoseconds and
// prints milliseconds. Deferred deletes are timed on their own; other queued events run outside
// the timed calls.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

namespace {

constexpr std::uint32_t kTicksPerBeat = 480;
constexpr int kBars = 300;

// main() reaches the item through the alias bars, so that name must match its property() call. The
// item is far wider than the window, as a real strip would be.
const char* const kWindow = R"(
import QtQuick
Window {
    width: 1600; height: 220; visible: true; color: "black"
    property alias bars: theBars
    Item {
        id: theBars
        property alias audioFadeBoxControl: fadeBox
        property int audioFadeRegionWidth: 0
        property int audioFadeRegionPos: 0
        property int audioInRegionWidth: 0
        property int audioInRegionPos: 0
        property int audioOutRegionWidth: 0
        property int audioOutRegionPos: 0
        property real viewportX: 0
        property real viewportWidth: 1600
        width: 30000; height: 200
        Rectangle { id: fadeBox; height: parent.height; color: "#2b2b2b" }
    }
}
)";

// One record a beat, 1200 in all, in rising tick order. Bars count from 0 in the loop but from 1
// in the label: bar 1, beat 3 gives (1 * 4 + 3 - 1) * 480 = tick 2880, labelled "2".
kivo::qt::BarsBeatsEventSequence Song()
{
    std::vector<TL::BarsBeats> records;
    for (int bar = 0; bar < kBars; ++bar)
        for (std::uint32_t beat = 1; beat <= 4; ++beat)
            records.emplace_back((bar * 4 + beat - 1) * kTicksPerBeat, std::to_string(bar + 1), beat);
    return kivo::qt::BarsBeatsEventSequence(TL::TimelineSequence<TL::BarsBeats>(std::move(records)));
}

struct Figures
{
    std::vector<double> ms;

    void Add(qint64 ns) { ms.push_back(ns / 1e6); }
    // Sorts the figures in place and needs at least one. With an even count the median is the
    // upper of the middle two: of 20 runs, the 11th smallest.
    void Print(const char* what)
    {
        std::sort(ms.begin(), ms.end());
        std::printf("%-34s min %7.2f ms  median %7.2f ms  max %7.2f ms  (%zu runs)\n", what, ms.front(),
                    ms[ms.size() / 2], ms.back(), ms.size());
    }
};

// grabWindow() renders and also reads the picture back, so both are in the time. A failed grab
// gives -1, which then shows as a minimum of -1.00 ms.
double RenderMs(QQuickWindow& window)
{
    QElapsedTimer timer;
    timer.start();
    const QImage frame = window.grabWindow();
    return frame.isNull() ? -1.0 : timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int layouts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    QQmlEngine engine;
    kivo::qt::AddModuleImportPath(engine);
    QQmlComponent component(&engine);
    component.setData(kWindow, QUrl("qrc:/bench/ruler_window.qml"));
    // The cast also gives null when the root is no window, so this one check covers both failures.
    // The engine is declared earlier and so outlives the window.
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    auto* bars = window->property("bars").value<QQuickItem*>();
    const kivo::qt::BarsBeatsEventSequence song = Song();
    const std::uint32_t songLength = kBars * 4 * kTicksPerBeat;

    kivo::qt::BarsBeatsViewController ruler(bars, nullptr, 25.0, false);
    Figures layout;
    Figures release;
    for (int i = 0; i < layouts + 1; ++i) {
        QElapsedTimer timer;
        timer.start();
        ruler.LayoutSong(&song, songLength, songLength - 2000, 0);
        const qint64 laidOut = timer.nsecsElapsed();
        // processEvents() leaves deferred deletes queued. They are sent explicitly below, so that
        // their cost is timed apart from the other events.
        app.processEvents();
        timer.restart();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const qint64 released = timer.nsecsElapsed();
        if (i > 0) { // the first run also measures the labels
            layout.Add(laidOut);
            release.Add(released);
        }
    }
    std::printf("ruler lines: %zu\n", ruler.Lines().size());
    layout.Print("layout (lines + collisions)");
    release.Print("deferred delete of a layout");

    Figures zoomOut;
    Figures zoomIn;
    for (int round = 0; round < 5; ++round) {
        // 15 steps of a 250 ms zoom animation, 1.0 to 0.15 and back
        for (int step = 1; step <= 15; ++step) {
            QElapsedTimer timer;
            timer.start();
            // Step 15 gives 1.0 - 0.85 = 0.15. The way back therefore starts at step 14 (about
            // 0.21) and ends at step 0, leaving each round at 1.0 for the next.
            ruler.ScaleChanged(1.0 - 0.85 * step / 15.0, false);
            zoomOut.Add(timer.nsecsElapsed());
        }
        for (int step = 14; step >= 0; --step) {
            QElapsedTimer timer;
            timer.start();
            ruler.ScaleChanged(1.0 - 0.85 * step / 15.0, false);
            zoomIn.Add(timer.nsecsElapsed());
        }
        app.processEvents();
    }
    zoomOut.Print("one zoom step out (scale change)");
    zoomIn.Print("one zoom step in (scale change)");

    for (double scale : {1.0, 0.15}) {
        ruler.ScaleChanged(scale, false);
        Figures fading;
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 700) { // the fades run their course
            // Samples are taken for the first 450 ms only; the rest of the 700 ms lets the fades
            // end, so that the ten frames below show a ruler at rest.
            if (settle.elapsed() < 450)
                fading.Add(static_cast<qint64>(RenderMs(*window) * 1e6));
            app.processEvents(QEventLoop::AllEvents, 20);
        }
        Figures frames;
        for (int i = 0; i < 10; ++i)
            frames.Add(static_cast<qint64>(RenderMs(*window) * 1e6));
        frames.Print(scale == 1.0 ? "rendered frame at scale 1.0" : "rendered frame at scale 0.15");
        if (scale != 1.0)
            fading.Print("rendered frame while beats fade");
    }
    return 0;
}
