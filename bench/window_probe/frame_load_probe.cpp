/*
 * Counts the frames each window swaps and turns them, with CPU times, into figures per stretch of
 * time. The measured window's first frame starts a chain of single-shot timers: BeginRest,
 * BeginRestStretch, BeginPlaying and, where the window has them, the extra states run by
 * MeasureState. Each step starts the next from its own callback, so one stretch runs at a time and
 * they can share start_ as their opening sample. Report prints the difference between two samples,
 * and the last step ends the event loop.
 */
#include "frame_load_probe.h"

#include "item_census.h"
#include "measured_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace bench {

namespace {

// The measured window's key in frames_. It is fixed, so Report finds the window's frames whatever
// its title or size.
const QString kMainName = QStringLiteral("measured window");

// The item named `name` under `item` in the visual tree. The window's
// QObject children do not reach every item: an item declared in a layout or
// a page belongs to the object whose list it was declared in.
QQuickItem* FindItem(QQuickItem* item, const QString& name)
{
    // Depth first, an item before its children: where several items share a name, the first one
    // met wins.
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = FindItem(child, name))
            return found;
    }
    return nullptr;
}

// A window that is gone or has no renderer interface gives "unknown", so BeginRest can pass main_
// unchecked.
const char* GraphicsApiName(const QQuickWindow* window)
{
    const QSGRendererInterface* renderer = window ? window->rendererInterface() : nullptr;
    if (!renderer)
        return "unknown";
    switch (renderer->graphicsApi()) {
    case QSGRendererInterface::Software:
        return "software";
    case QSGRendererInterface::OpenGL:
        return "opengl";
    default:
        return "other";
    }
}
// After the first frame, for the start-up's own work to settle.
constexpr int kSettleMs = 3000;
// After play(), before the playing stretch.
constexpr int kPlaySettleMs = 1000;
// After entering a state at rest: the jump or the song change done.
constexpr int kStateSettleMs = 1500;
// From bar 10 of the second song to its caesura at bar 11, with the song
// change before.
constexpr int kCaesuraSettleMs = 7000;

} // namespace

FrameLoadProbe::FrameLoadProbe(int stretchSeconds, QObject* parent)
    : QObject(parent)
    , stretchSeconds_(stretchSeconds)
{
}

bool FrameLoadProbe::eventFilter(QObject* watched, QEvent* event)
{
    // The event's type first: a window being destroyed is no longer a
    // QQuickWindow, and casting it then is undefined.
    auto* window = event->type() == QEvent::Expose ? qobject_cast<QQuickWindow*>(watched) : nullptr;
    // A window is exposed again whenever it is shown or uncovered. Without counted_ each expose
    // would add another connection, and every frame would then count several times.
    if (window && !counted_.contains(window)) {
        counted_.insert(window, true);
        const bool isMain = IsMeasuredWindow(window);
        QPointer<QQuickWindow> guarded(window);
        // With this as the context the lambda runs in the probe's thread even when a render thread
        // emits the signal, so frames_ needs no lock. Such a queued call can arrive after the
        // window is gone, hence the guard.
        connect(window, &QQuickWindow::frameSwapped, this, [this, guarded, isMain] {
            if (!guarded)
                return;
            ++frames_[Name(guarded, isMain)];
            // Later frames find main_ set, so the sequence of stretches starts once and not again
            // with each frame.
            if (isMain && !main_) {
                main_ = guarded;
                QTimer::singleShot(kSettleMs, this, [this] { BeginRest(); });
            }
        });
    }
    return QObject::eventFilter(watched, event);
}

// Worked out anew at each frame: a window that changes its title or size goes on under a new key,
// and windows alike in title, class and size share one count. A 400 x 300 window titled "Mixer"
// becomes "Mixer (QQuickWindow, 400 x 300)".
QString FrameLoadProbe::Name(QQuickWindow* window, bool isMain)
{
    if (isMain)
        return kMainName;
    const QString title = window->title().isEmpty() ? QStringLiteral("untitled") : window->title();
    return QStringLiteral("%1 (%2, %3 x %4)")
        .arg(title, QString::fromLatin1(window->metaObject()->className()))
        .arg(window->width())
        .arg(window->height());
}

// The sample keeps its own value of frames_, so frames counted later do not change it.
FrameLoadProbe::Sample FrameLoadProbe::Take() const
{
    return Sample{MonotonicSeconds(), ProcessCpuSeconds(), ThreadCpuSeconds(), frames_};
}

// BENCH_SET="name.property=value;..." sets properties of the measured
// window's items found by objectName (also "name.layer.enabled=false"), to
// see what a part of the window costs per frame.
void FrameLoadProbe::ApplySettings() const
{
    const QString settings = qEnvironmentVariable("BENCH_SET");
    for (const QString& setting : settings.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList sides = setting.split(QLatin1Char('='));
        const int dot = sides.first().indexOf(QLatin1Char('.'));
        // A value that itself holds "=" splits into more than two sides and is passed over without
        // a line of output, as is a setting with no dot before the "=".
        if (sides.size() != 2 || dot < 0 || !main_)
            continue;
        const QString name = sides.first().left(dot);
        QString property = sides.first().mid(dot + 1);
        QObject* target = FindItem(main_->contentItem(), name);
        // setProperty does not follow dotted paths, so the layer object is fetched first. For
        // "panel.layer.enabled=false" the name is "panel" and the property "layer.enabled";
        // dropping the six characters of "layer." leaves "enabled" to set on the layer.
        if (target && property.startsWith(QLatin1String("layer."))) {
            target = target->property("layer").value<QObject*>();
            property = property.mid(6);
        }
        // The value goes in as text and Qt converts it to the property's type. setProperty returns
        // false for a property the object does not declare, which prints as "not found" like a
        // missing item.
        const bool set = target && target->setProperty(qPrintable(property), QVariant(sides.last()));
        std::printf("BENCH_SET %s: %s\n", qPrintable(setting), set ? "set" : "not found");
    }
}

void FrameLoadProbe::Grab(const QString& suffix) const
{
    const QString folder = qEnvironmentVariable("BENCH_GRAB_DIR");
    if (folder.isEmpty() || !main_)
        return;
    const bool bare = main_->objectName() == QLatin1String("bareWindow");
    const QString name = (bare ? QStringLiteral("bare_window") : QStringLiteral("main_window")) + suffix
        + QStringLiteral(".png");
    const QString path = QDir(folder).filePath(name);
    // Where the window cannot be grabbed the image is null and save() fails, so that case gives
    // the same message as an unwritable folder.
    if (!main_->grabWindow().save(path))
        std::printf("could not save %s\n", qPrintable(path));
}

void FrameLoadProbe::BeginRest()
{
    std::printf("scene graph: %s\n", GraphicsApiName(main_));
    // The settings come first so that the census, the picture and the stretches all show the
    // changed window.
    ApplySettings();
    if (qEnvironmentVariableIsSet("BENCH_CENSUS") && main_)
        ItemCensus::Print(main_->contentItem());
    // The picture is due half a second before the stretch begins, so that the work of grabbing it
    // stays out of the figures at rest.
    QTimer::singleShot(500, this, [this] { Grab(); });
    QTimer::singleShot(1000, this, [this] { BeginRestStretch(); });
}

void FrameLoadProbe::BeginRestStretch()
{
    start_ = Take();
    QTimer::singleShot(stretchSeconds_ * 1000, this, [this] {
        Report("rest", start_, Take());
        // Captured by value in the callbacks below, which run long after this function has
        // returned.
        const auto play = [this] {
            Call("play");
            QTimer::singleShot(kPlaySettleMs, this, [this] { BeginPlaying(); });
        };
        if (!HasRestStates()) {
            play();
            return;
        }
        MeasureState(
            "rest-vamp", [this] { Call("jumpToBar", QStringLiteral("5")); }, kStateSettleMs,
            [this, play] {
                // Back to bar 1, with time to settle, so that the playing stretch does not start
                // from the vamp's bar 5.
                Call("jumpToBar", QStringLiteral("1"));
                QTimer::singleShot(kStateSettleMs, this, play);
            });
    });
}

// Expects play() to have been called already. Without the extra states it stops and exits after
// its stretch; with them it goes on to rest-paused, then rest-caesura, and exits from there.
void FrameLoadProbe::BeginPlaying()
{
    start_ = Take();
    QTimer::singleShot(stretchSeconds_ * 1000, this, [this] {
        Report("playing", start_, Take());
        if (!HasRestStates()) {
            Call("stop");
            QCoreApplication::exit(0);
            return;
        }
        const auto caesura = [this] {
            MeasureState(
                "rest-caesura",
                [this] {
                    Call("stop");
                    Call("nextSong");
                    // The song change gets 1500 ms before the jump. MeasureState's 7000 ms run
                    // from the same moment, so about 5500 ms are left to play from bar 10 before
                    // the sample is taken.
                    QTimer::singleShot(kStateSettleMs, this, [this] {
                        Call("jumpToBar", QStringLiteral("10"));
                        Call("play");
                    });
                },
                kCaesuraSettleMs,
                [this] {
                    Call("stop");
                    QCoreApplication::exit(0);
                });
        };
        // Paused comes before the caesura because it needs the playback still running from the
        // playing stretch, which the caesura's first step stops.
        MeasureState("rest-paused", [this] { Call("pause"); }, kStateSettleMs, caesura);
    });
}

// indexOfSignal wants the normalised signature: no spaces and no parameter name. A window without
// this signal, or one already gone, gets the short sequence.
bool FrameLoadProbe::HasRestStates() const
{
    return main_ && main_->metaObject()->indexOfSignal("jumpToBar(QString)") >= 0;
}

void FrameLoadProbe::Call(const char* signal, const QString& argument) const
{
    if (!main_)
        return;
    // The default argument is a null string and means a call without arguments. An empty string
    // that is not null would still be passed on.
    if (argument.isNull())
        QMetaObject::invokeMethod(main_, signal);
    else
        QMetaObject::invokeMethod(main_, signal, Q_ARG(QString, argument));
}

// Enters a state, waits settleMs, measures one stretch, reports it and then calls next. The
// timers' callbacks keep copies of the functions but only the pointer of stretch, so that text
// must outlive them, as a string literal does.
void FrameLoadProbe::MeasureState(const char* stretch, const std::function<void()>& enter, int settleMs,
                                  const std::function<void()>& next)
{
    enter();
    QTimer::singleShot(settleMs, this, [this, stretch, next] {
        // Shows which state the window was really in, so that a stretch whose state was not
        // reached can be told from a valid one.
        std::printf("%s: flow \"%s\", Exit Vamp lit: %s\n", stretch,
                    qPrintable(main_ ? main_->property("flowControlLabel").toString() : QString()),
                    main_ && main_->property("highlightContinueButton").toBool() ? "yes" : "no");
        start_ = Take();
        const QString suffix = QLatin1Char('_') + QString::fromLatin1(stretch);
        QTimer::singleShot(500, this, [this, suffix] { Grab(suffix + QStringLiteral("_1")); });
        QTimer::singleShot(1150, this, [this, suffix] { Grab(suffix + QStringLiteral("_2")); });
        QTimer::singleShot(stretchSeconds_ * 1000, this, [this, stretch, next] {
            Report(stretch, start_, Take());
            next();
        });
    });
}

void FrameLoadProbe::Report(const char* stretch, const Sample& from, const Sample& to) const
{
    // The measured time, not the nominal one, is the divisor, so a timer that fires late does not
    // distort the rates. 0.5 s of CPU in 10 s gives 5.0 %; several busy threads can pass 100 %.
    const double wall = to.wall - from.wall;
    const double cpu = to.cpu - from.cpu;
    std::printf("%s, %.1f s: process CPU %.1f %% of a core\n", stretch, wall, 100.0 * cpu / wall);
    for (auto it = to.frames.cbegin(); it != to.frames.cend(); ++it) {
        // A window first seen during the stretch has no entry in the earlier sample, and value()
        // then gives 0.
        const long long frames = it.value() - from.frames.value(it.key());
        std::printf("  %s: %lld frames (%.1f per second)\n", qPrintable(it.key()), frames,
                    static_cast<double>(frames) / wall);
    }
    std::vector<std::pair<double, std::string>> threads;
    // Qt names its threads (GUI, render, event queue, rasteriser); the
    // player's threads carry no name or a "kivo-" one.
    double windowCpu = 0;
    for (const auto& [name, seconds] : to.threads) {
        const auto before = from.threads.find(name);
        const double used = seconds - (before == from.threads.end() ? 0.0 : before->second);
        if (used > 0)
            threads.emplace_back(used, name);
        // rfind at position 0 tests for the prefix only. The GUI thread's own label passes, so its
        // time counts as the window's.
        if (name != "(unnamed)" && name.rfind("kivo-", 0) != 0)
            windowCpu += used;
    }
    // Sorting through reverse iterators puts the busiest thread first.
    std::sort(threads.rbegin(), threads.rend());
    for (const auto& [used, name] : threads)
        std::printf("  thread %-16s %5.1f %%\n", name.c_str(), 100.0 * used / wall);
    const long long mainFrames = to.frames.value(kMainName) - from.frames.value(kMainName);
    std::printf("STRETCH %s WALL %.3f CPU %.3f WINDOW_CPU %.3f FRAMES %lld\n", stretch, wall, cpu, windowCpu,
                mainFrames);
    // Output to a pipe is held back in a buffer; flushing lets the reader have each stretch as it
    // ends.
    std::fflush(stdout);
}

} // namespace bench
