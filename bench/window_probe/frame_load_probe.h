#pragma once

#include "process_figures.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include <map>
#include <string>

class QQuickWindow;

namespace bench {

// Installed on the application object of the process it measures: counts
// the frames of every window and, 3 s after the measured window's first
// frame (the start-up's own work done), measures a stretch at rest, then
// calls the window's play(), waits 1 s and measures a stretch while playing, calls stop() and ends
// the event loop. Prints each stretch for people, and for the bench that
// started the process one line per stretch:
//   STRETCH <rest|playing> WALL s CPU s WINDOW_CPU s FRAMES n
// where WINDOW_CPU leaves out the player's threads (no name, or "kivo-...").
// Before the stretch at rest, BENCH_SET (see ApplySettings) changes items of
// the window, and with BENCH_GRAB_DIR set the window is saved there as
// main_window.png or bare_window.png, to compare its look between builds
// (in each of the application's other states at rest twice, 650 ms apart,
// as main_window_<stretch>_<1|2>.png, to see the Exit Vamp pulse move);
// with BENCH_CENSUS set the window's items are counted part by part
// (ItemCensus).
class FrameLoadProbe : public QObject
{
public:
    explicit FrameLoadProbe(int stretchSeconds, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Sample
    {
        double wall = 0;
        double cpu = 0;
        std::map<std::string, double> threads;
        QHash<QString, long long> frames;
    };

    static QString Name(QQuickWindow* window, bool isMain);
    Sample Take() const;
    void ApplySettings() const;
    // Saves the window as <main|bare>_window<suffix>.png under BENCH_GRAB_DIR.
    void Grab(const QString& suffix = QString()) const;
    void BeginRest();
    void BeginRestStretch();
    void BeginPlaying();
    // The application's own states at rest, entered through its window's
    // signals after the plain rest and the playing stretch.
    bool HasRestStates() const;
    void MeasureState(const char* stretch, const std::function<void()>& enter, int settleMs,
                      const std::function<void()>& next);
    void Call(const char* signal, const QString& argument = QString()) const;
    void Report(const char* stretch, const Sample& from, const Sample& to) const;

    int stretchSeconds_;
    QHash<QQuickWindow*, bool> counted_;
    QHash<QString, long long> frames_;
    QPointer<QQuickWindow> main_;
    Sample start_;
};

} // namespace bench
