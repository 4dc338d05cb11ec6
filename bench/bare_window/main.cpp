// The bare window, watched as the benches watch the application:
//   bare_window --first-frame          first frame and memory (startup_bench)
//   bare_window --idle <seconds>       frames and CPU at rest and playing
//                                      (idle_bench)
// Both watch as long after the first frame as with the application.
#include "first_frame_probe.h"
#include "frame_load_probe.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    const bool firstFrame = argc > 1 && std::strcmp(argv[1], "--first-frame") == 0;
    const bool idle = argc > 1 && std::strcmp(argv[1], "--idle") == 0;
    if (!firstFrame && !idle) {
        std::fprintf(stderr, "usage: bare_window --first-frame | --idle <seconds per stretch>\n");
        return 2;
    }
    // The same settings as the application's start.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QGuiApplication app(argc, argv);
    if (firstFrame) {
        app.installEventFilter(new bench::FirstFrameProbe(&app));
    } else {
        const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
        app.installEventFilter(new bench::FrameLoadProbe(seconds, &app));
    }
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/bench/bare_window/BareWindow.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return QGuiApplication::exec();
}
