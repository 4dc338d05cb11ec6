// The score view alone in a window, on the demo show whose score is replaced
// by one of 300 pages drawn like the demo's (30 songs of 80 bars, a page
// every 8 bars). Prints:
//   - the time from LoadScorePages until the first page is drawn (its image
//     ready and the next frame swapped), and how much of it is the reading;
//   - the memory of the process before and after, its peak, and what the
//     pages take as PNG held by the image provider;
//   - page turns as the player's page notification gives them, one page on
//     each time, single and two-page: from SetCurrentPage to the frame that
//     shows the new page; best, median and worst.
// The user's data folder is a temporary one.
//   score_bench [turns]      (default 40)
#include "demo_show_writer.h"
#include "qml_engine_setup.h"
#include "score_page_provider.h"
#include "score_pages.h"
#include "score_view_controller.h"

#include "kivo_core/current_show.h"
#include "kivo_player_core/audio_output.h"
#include "kivo_player_core/interface.h"
#include "kivo_player_core/midi_input.h"
#include "kivo_player_core/pellora2_interface.h"
#include "kivo_player_core/player_options.h"
#include "kivo_security/key_data_file.h"
#include "kivo_security/score_file_writer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

namespace {

constexpr int kWaitMs = 10000;
constexpr std::uint32_t kBar = 1920;

class NoMidi : public kivo::player::MidiInput
{
public:
    std::vector<std::string> SourceNames() override { return {}; }
    void Open(unsigned, MessageFunction) override {}
    void Close() override {}
};

double PeakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double CurrentMb()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

// 30 songs of 80 bars in 4/4, a page every 8 bars: pages 1 to 300.
kivo::player::ShowData LongScoreShow()
{
    kivo::player::ShowData show;
    show.name = "Demo Show";
    int page = 1;
    for (int s = 1; s <= 30; ++s) {
        kivo::player::SongData song;
        song.number = std::to_string(s);
        song.name = "Number " + std::to_string(s);
        song.length = 80 * kBar;
        song.audioEndTick = song.length;
        song.tempoMap = {{0, 120.0}};
        song.meterMap = {{0, 4, 4}};
        song.keyMap = {{0, 0, 0}};
        for (int p = 0; p < 10; ++p)
            song.pages.push_back({static_cast<std::uint32_t>(page++), static_cast<std::uint32_t>(p * 8 * kBar)});
        show.songs.push_back(song);
    }
    return show;
}

// Runs the event loop until done() holds; false after the time-out.
bool WaitUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > kWaitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Waits for the next frame swapped; false after the time-out.
bool WaitForFrame(QQuickWindow& window)
{
    bool swapped = false;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    window.update();
    const bool ok = WaitUntil([&] { return swapped; });
    QObject::disconnect(connection);
    return ok;
}

struct Figures
{
    std::vector<double> ms;
    void Print(const char* what) const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        if (sorted.empty())
            return;
        std::printf("%s: best %.1f ms, median %.1f ms, worst %.1f ms (%zu turns)\n", what, sorted.front(),
                    sorted[sorted.size() / 2], sorted.back(), sorted.size());
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QGuiApplication app(argc, argv);
    const int turns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;

    // The demo show with a 300-page score enciphered with its key data.
    const QString userFolder = QDir(home.path()).filePath(QStringLiteral("pellora"));
    QDir().mkpath(userFolder);
    kivo::demo::DemoShowWriter::Install(userFolder.toStdString());
    const auto currentShow = std::make_shared<kivo::CurrentShow>(std::filesystem::u8path(userFolder.toStdString()));
    const std::vector<kivo_sec::ScorePage> pages = kivo::demo::RenderScorePages(LongScoreShow());
    std::size_t pngBytes = 0;
    for (const auto& page : pages)
        pngBytes += page.png.size();
    const std::filesystem::path scorePath =
        currentShow->GetCurrentShowFolder() / kivo::demo::DemoShowWriter::scoreName;
    kivo_sec::ScoreFileWriter::Write(scorePath, pages, kivo_sec::KeyDataFile::Read(currentShow->GetKeyDataFilePath()));
    std::printf("score: %zu pages, %.1f MB of PNG, file %.1f MB\n", pages.size(), pngBytes / 1048576.0,
                std::filesystem::file_size(scorePath) / 1048576.0);

    kivo::player::PlayerOptions options;
    options.audio = std::make_unique<kivo::player::NullAudioOutput>(false);
    options.midi = std::make_unique<NoMidi>();
    std::shared_ptr<Interface> player = std::make_shared<kivo::Pellora2Interface>(
        currentShow->GetCurrentShowFolder().u8string(), userFolder.toStdString(), nullptr, std::move(options));

    QQmlApplicationEngine engine;
    kivo::qt::AddModuleImportPath(engine);
    kivo::qt::ScorePageProvider::Install(engine);
    QQuickWindow window;
    window.resize(1366, 620);
    QQmlComponent component(&engine);
    component.setData("import com.velmoraworks.musical_ui\nScoreView {}", QUrl());
    auto* view = qobject_cast<QQuickItem*>(component.create());
    if (!view) {
        std::fprintf(stderr, "the score view cannot be made: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    view->setParentItem(window.contentItem());
    view->setSize(window.size());
    window.show();
    if (!WaitForFrame(window)) {
        std::fprintf(stderr, "no frame drawn\n");
        return 1;
    }
    auto* shown = view->findChild<QQuickItem*>(QStringLiteral("firstPageShown"));
    const auto pageShown = [&](int index) {
        const QStringList urls = view->property("imageList").toStringList();
        return index < urls.size() && shown->property("source").toString() == urls.at(index)
            && shown->property("status").toInt() == 1;
    };

    const double memoryBefore = CurrentMb();
    const double peakBefore = PeakMb();
    kivo::qt::ScoreViewController controller(view, player, currentShow, &engine);
    QElapsedTimer clock;
    clock.start();
    controller.LoadScorePages();
    const double readMs = clock.nsecsElapsed() / 1e6;
    if (!WaitUntil([&] { return pageShown(0); }) || !WaitForFrame(window)) {
        std::fprintf(stderr, "the first page was not shown\n");
        return 1;
    }
    const double firstMs = clock.nsecsElapsed() / 1e6;
    std::printf("LoadScorePages to the first page shown: %.1f ms (reading the score: %.1f ms; goal: under 1000 ms)\n",
                firstMs, readMs);
    std::printf("memory: %.1f MB before, %.1f MB after (peak %.1f MB before, %.1f MB after); "
                "the %lld pages as PNG: %.1f MB\n",
                memoryBefore, CurrentMb(), peakBefore, PeakMb(), static_cast<long long>(controller.PageUrls().size()),
                pngBytes / 1048576.0);

    for (const bool twoPages : {false, true}) {
        view->setProperty("twoUpMode", twoPages);
        controller.SetCurrentPage(1);
        if (!WaitUntil([&] { return view->property("currentIndex").toInt() == 0; }) || !WaitForFrame(window))
            return 1;
        Figures figures;
        const int step = twoPages ? 2 : 1;
        for (int i = 1; i <= turns; ++i) {
            const int index = std::min(i * step, static_cast<int>(pages.size()) - 1);
            // The left page of a spread is the odd index.
            const int firstShown = twoPages ? (index % 2 == 1 ? index : index - 1) : index;
            clock.restart();
            controller.SetCurrentPage(static_cast<unsigned>(index + 1));
            if (!WaitUntil([&] { return pageShown(firstShown); }) || !WaitForFrame(window)) {
                std::fprintf(stderr, "page %d was not shown\n", index + 1);
                return 1;
            }
            figures.ms.push_back(clock.nsecsElapsed() / 1e6);
        }
        figures.Print(twoPages ? "page turn, two pages (goal: under 50 ms)" : "page turn, one page (goal: under 50 ms)");
    }
    std::printf("peak memory at the end: %.1f MB\n", PeakMb());
    delete view;
    player->Shutdown();
    return 0;
}
