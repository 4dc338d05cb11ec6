// The application with this product's configuration. Once the main window
// has drawn its first frame it prints the window's title and those of the
// other windows on screen (the start-up notice among them), stays up for a
// while, saves a screenshot under $KIVO_TEST_OUTPUT_DIR and closes the
// window the way a user does.
#include "musical_app.h"
#include "pellora_player_factory.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_pellora2_uiPlugin)

namespace {

constexpr int kStayUpMs = 2000;

class FirstFrameWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The event's type first: a window being destroyed is no longer a
        // QQuickWindow, and casting it then is undefined.
        auto* window = !watching_ && event->type() == QEvent::Expose ? qobject_cast<QQuickWindow*>(watched) : nullptr;
        // The main view is the window with an export base name.
        if (window && window->property("exportBaseName").isValid()) {
            watching_ = true;
            QPointer<QQuickWindow> guarded(window);
            connect(window, &QQuickWindow::frameSwapped, this, [this, guarded] { OnFirstFrame(guarded); },
                    Qt::SingleShotConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void OnFirstFrame(QPointer<QQuickWindow> window)
    {
        if (!window)
            return;
        std::printf("FIRST FRAME\nTITLE: %s\n", window->title().toUtf8().constData());
        for (const QWindow* other : QGuiApplication::topLevelWindows())
            if (other != window && other->isVisible())
                std::printf("OTHER WINDOW: %s\n", other->title().toUtf8().constData());
        std::fflush(stdout);
        QTimer::singleShot(kStayUpMs, this, [window] {
            if (!window)
                return;
            const QString folder = qEnvironmentVariable("KIVO_TEST_OUTPUT_DIR");
            if (!folder.isEmpty()) {
                QDir().mkpath(folder);
                const QString path = QDir(folder).filePath(QStringLiteral("main_window.png"));
                const bool saved = window->grabWindow().save(path);
                std::printf("SCREENSHOT: %s %s\n", saved ? "saved" : "failed", path.toUtf8().constData());
            }
            std::printf("STILL UP: %s\nCLOSING\n", window->isVisible() ? "yes" : "no");
            std::fflush(stdout);
            window->close();
        });
    }

    bool watching_ = false;
};

void WatchForTheMainWindow()
{
    QCoreApplication::instance()->installEventFilter(new FirstFrameWatcher(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(WatchForTheMainWindow)

int main(int argc, char** argv)
{
    {
        kivo::qt::MusicalApp app(argc, argv, std::make_unique<kivo::qt::PelloraPlayerFactory>());
    }
    return 0;
}
