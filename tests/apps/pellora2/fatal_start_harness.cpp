// The application with this product's configuration, and a stand-in for the
// user: it waits for the start-up error's message window, prints the window's
// title and text and presses its OK. The program's exit status is the application's.
#include "fatal_error_window.h"
#include "musical_app.h"
#include "pellora_player_factory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_pellora2_uiPlugin)

namespace {

QWindow* ErrorWindow()
{
    const QStringList titles{kivo::qt::FatalErrorWindow::kTitle, QStringLiteral("Loading Edits Failed")};
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && titles.contains(window->property("title").toString()))
            return window;
    return nullptr;
}

void PressOk(QWindow* window)
{
    auto* ok = window->findChild<QQuickItem*>(QStringLiteral("okButton"));
    if (!ok || !ok->isVisible())
        return;
    const QPointF centre = ok->mapToScene(QPointF(ok->width() / 2, ok->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

void WatchForTheErrorWindow()
{
    auto* poll = new QTimer(qApp);
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, clock] {
        QWindow* window = ErrorWindow();
        if (window && window->isExposed()) {
            std::printf("ERROR WINDOW: [%s] %s\nEND OF WINDOW\n", qPrintable(window->property("title").toString()),
                        qPrintable(window->property("text").toString()));
            std::fflush(stdout);
            poll->stop();
            delete clock;
            // The window drawn once, as the user sees it, before OK.
            QTimer::singleShot(300, window, [window] { PressOk(window); });
        } else if (clock->elapsed() > 60000) {
            std::printf("NO ERROR WINDOW\n");
            std::fflush(stdout);
            poll->stop();
            QCoreApplication::exit(0);
        }
    });
    poll->start(50);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(WatchForTheErrorWindow)

int main(int argc, char** argv)
{
    int status = 0;
    {
        kivo::qt::MusicalApp app(argc, argv, std::make_unique<kivo::qt::PelloraPlayerFactory>());
        status = app.ExitStatus();
    }
    return status;
}
