// The mixer page given a new model, as at every song change: 12 tracks (8
// instruments with the 128-program list, the drums with the kit list, and 3
// vocal parts). Prints best and median of the GUI thread's CPU time and of
// the wall time, for the new model taken (the rows made) and for the next
// frame drawn. Run by hand:
//   mixer_view_bench [runs]      (default 40)
// Offscreen with the software renderer unless the environment says otherwise.
#include "general_midi_tables.h"
#include "mixer_model.h"
#include "mixer_section_item.h"
#include "mixer_track_item.h"
#include "mixer_tracks_model.h"
#include "qml_engine_setup.h"
#include "string_value_list_model.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

// Builds the two program lists once, then for each run a fresh model over them, hands it to the
// QML view through its mixerModel property, and times that assignment and the window grab after it
// as two separate spans. The models hold plain pointers to the shared lists, so the lists have to
// outlive them. The view likewise points at a model it is not handed ownership of, so the old
// model is kept until the view has the new one.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

namespace {

using kivo::qt::MixerModel;
using kivo::qt::MixerSectionItem;
using kivo::qt::MixerTrackItem;

// Counts the calling thread only, so a reading means something only as a difference between two
// calls on the same thread. The basic render loop draws on the GUI thread, which puts the drawing
// inside that difference.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The map is walked in key order, so the rows come out sorted by name, not by program number.
// CppOwnership keeps the QML engine from deleting an object that the unique_ptr will delete.
std::unique_ptr<StringValueListModel> MakeList(const std::map<QString, int>& table)
{
    auto list = std::make_unique<StringValueListModel>();
    QQmlEngine::setObjectOwnership(list.get(), QQmlEngine::CppOwnership);
    for (const auto& [name, program] : table)
        list->append({name, program});
    return list;
}

std::unique_ptr<MixerModel> MakeModel(StringValueListModel* instruments, StringValueListModel* kits)
{
    auto model = std::make_unique<MixerModel>();
    QQmlEngine::setObjectOwnership(model.get(), QQmlEngine::CppOwnership);
    const struct { const char* name; int tracks; } sections[] = {{"Instruments", 9}, {"Vocal Parts", 3}};
    for (const auto& s : sections) {
        auto* section = new MixerSectionItem(model.get(), QString::fromLatin1(s.name), QString());
        QQmlEngine::setObjectOwnership(section, QQmlEngine::CppOwnership);
        // Ownership is set per object, so marking the section does not cover its tracks model.
        QQmlEngine::setObjectOwnership(section->tracksModel(), QQmlEngine::CppOwnership);
        for (int i = 0; i < s.tracks; ++i) {
            auto track = std::make_unique<MixerTrackItem>();
            QQmlEngine::setObjectOwnership(track.get(), QQmlEngine::CppOwnership);
            track->trackId = i + 1;
            track->name = QStringLiteral("Track %1").arg(i + 1);
            // Cycles through -1, 0 and 1: hard left, centre, hard right.
            track->pan = static_cast<float>(i % 3) - 1.0f;
            track->volumePosition = 0.8f;
            track->instrument = i * 5;
            // Only the nine-track section reaches i == 8, so its last track gets the kits; the
            // vocal section stops at 2 and takes the instrument list.
            track->instrumentList = i == 8 ? kits : instruments;
            section->tracksModel()->appendTrack(std::move(track));
        }
        model->appendSection(section);
    }
    return model;
}

struct Figures
{
    std::vector<double> values;
    void print(const char* what) const
    {
        // Sorts a copy, so the values stay in run order. With 40 values the median is v[20], the
        // upper of the middle two. At least one value is needed, which main ensures by running at
        // least one counted pass.
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        std::printf("%-28s best %7.2f ms, median %7.2f ms\n", what, v.front(), v[v.size() / 2]);
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the QGuiApplication, which picks its platform plugin when constructed.
    // Each string is split at '=': for "QSG_RENDER_LOOP=basic" the name is 15 characters and the
    // value starts at 16.
    for (const char* setting : {"QT_QPA_PLATFORM=offscreen", "QT_QUICK_BACKEND=software", "QSG_RENDER_LOOP=basic"}) {
        const QByteArray pair(setting);
        const QByteArray name = pair.left(pair.indexOf('='));
        if (!qEnvironmentVariableIsSet(name.constData()))
            qputenv(name.constData(), pair.mid(name.size() + 1));
    }
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;

    QQmlEngine engine;
    kivo::qt::AddModuleImportPath(engine);
    QQuickWindow window;
    window.resize(900, 1000);
    QQmlComponent component(&engine, QUrl("qrc:/qt/qml/com/velmoraworks/musical_ui/qml/mixer/MixerView.qml"));
    std::unique_ptr<QObject> object(component.create());
    auto* view = qobject_cast<QQuickItem*>(object.get());
    if (!view) {
        std::fprintf(stderr, "the mixer view was not made: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    // Sets the visual parent only; the unique_ptr above still owns the view.
    view->setParentItem(window.contentItem());
    view->setSize(window.size());
    window.show();

    auto instruments = MakeList(GeneralMidiInstruments());
    auto kits = MakeList(GeneralMidiDrumKits());
    std::unique_ptr<MixerModel> shown;
    Figures takeCpu, takeWall, frameCpu, frameWall;
    // Makes runs + 1 passes, as pass 0 is not counted.
    for (int run = 0; run <= runs; ++run) {
        auto next = MakeModel(instruments.get(), kits.get());
        QElapsedTimer wall;
        wall.start();
        double cpu = ThreadCpuMs();
        view->setProperty("mixerModel", QVariant::fromValue<QObject*>(next.get()));
        const double tookCpu = ThreadCpuMs() - cpu;
        const double tookWall = static_cast<double>(wall.nsecsElapsed()) / 1e6;
        // Frees the previous model, now that the view no longer shows it. Done before the clocks
        // restart, so its destruction falls in neither span.
        shown = std::move(next);
        wall.restart();
        cpu = ThreadCpuMs();
        // Renders and reads the image back before returning, so the frame figures include the
        // readback.
        window.grabWindow();
        if (run == 0)
            continue; // loads the types
        takeCpu.values.push_back(tookCpu);
        takeWall.values.push_back(tookWall);
        frameCpu.values.push_back(ThreadCpuMs() - cpu);
        frameWall.values.push_back(static_cast<double>(wall.nsecsElapsed()) / 1e6);
    }
    std::printf("mixer view bench: 12 tracks, %d runs\n", runs);
    takeCpu.print("new model taken, cpu");
    takeWall.print("new model taken, wall");
    frameCpu.print("next frame, cpu");
    frameWall.print("next frame, wall");
    // The locals go in reverse order, the model before the view, so the view must let go of the
    // model first.
    view->setProperty("mixerModel", QVariant::fromValue<QObject*>(nullptr));
    return 0;
}
