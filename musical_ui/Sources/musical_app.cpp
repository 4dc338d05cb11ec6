/*
 * Runs the whole program from the constructor: Run reads the product's name, version and log
 * folder, builds the GUI application, the QML engine and the launcher in that order, and stays in
 * the event loop until it ends. A standard exception that leaves Run lands in one handler, which
 * sets the failed exit status, writes the log and then tries to show the message. The destructor
 * releases the three objects in the reverse of their building order, because the later ones work
 * with the earlier ones.
 */
#include "musical_app.h"

#include "console_option.h"
#include "error_log.h"
#include "fatal_error_window.h"
#include "guarded_application.h"
#include "launcher.h"
#include "player_factory.h"
#include "qml_engine_setup.h"
#include "scene_graph_choice.h"
#include "score_page_provider.h"
#include "window_caption.h"

#include <QQmlApplicationEngine>
#include <QQuickStyle>

#include <filesystem>
#include <fstream>
#include <iostream>

// The resource macro must stand outside any namespace.
static void RegisterImageResources()
{
    Q_INIT_RESOURCE(images);
}

namespace kivo::qt {

namespace {

const char* const kErrorLogName = "kivo_mh_error_log.txt";

// Truncates the file, so the log holds the latest failure alone. With an empty folder the bare
// file name is used, which puts the log in the current working directory.
std::filesystem::path WriteErrorLog(const std::string& logFolder, const std::string& productName,
                                    const QString& versionText, const std::exception& exception)
{
    const std::filesystem::path path = logFolder.empty()
        ? std::filesystem::path(kErrorLogName)
        : std::filesystem::path(logFolder) / kErrorLogName;
    std::ofstream out(path, std::ios::out | std::ios::trunc);
    ErrorLog log(out, productName, versionText.toStdString());
    log.LogException(exception);
    out.close();
    return path;
}

} // namespace

MusicalApp::MusicalApp(int argc, char** argv, std::unique_ptr<kivo::PlayerFactory> factory)
    : QObject(nullptr)
    , argc_(argc)
{
    RegisterImageResources();

    if (HasConsoleOption(argc, argv))
        OpenConsole();

    // Declared outside the try so that the handler sees whatever Run had filled in before it
    // threw. If the very first factory call throws, all three are still empty and the log goes to
    // the working directory.
    QString versionText;
    std::string logFolder;
    std::string productName;
    try {
        Run(argv, factory, logFolder, productName, versionText);
    } catch (const std::exception& exception) {
        exitStatus_ = kFailedStatus;
        const std::filesystem::path log = WriteErrorLog(logFolder, productName, versionText, exception);
        ReportOnScreen(QString::fromUtf8(exception.what()), QString::fromStdString(std::filesystem::absolute(log).u8string()));
    }
}

void MusicalApp::ReportOnScreen(const QString& what, const QString& logPath)
{
    // A failure before the engine exists leaves nothing to draw a window with, so the log is then
    // the only report.
    if (!app_ || !engine_ || !FatalErrorWindow::HasScreen())
        return;
    try {
        // The half-opened windows go first; the message stands alone.
        launcher_.reset();
        FatalErrorWindow::ShowAndWait(*engine_, FatalErrorWindow::Message(what, logPath));
    } catch (const std::exception& error) {
        std::cerr << "The error could not be shown: " << error.what() << std::endl;
    }
}

MusicalApp::~MusicalApp()
{
    launcher_.reset();
    engine_.reset();
    app_.reset();
}

void MusicalApp::Run(char** argv, std::unique_ptr<kivo::PlayerFactory>& factory,
                     std::string& logFolder, std::string& productName, QString& versionText)
{
    // Read before anything else can fail, and before the factory is moved into the launcher, after
    // which this pointer is null.
    versionText = factory->versionString() + QStringLiteral(" - ") + factory->buildString();
    logFolder = factory->logDirectory();
    productName = factory->productName.toStdString();

    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // Qt takes this policy only before the application object is made.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);

    auto app = std::make_unique<GuardedApplication>(argc_, argv);
    GuardedApplication* guarded = app.get();
    app_ = std::move(app);
    app_->installEventFilter(new WindowCaption(factory->productName, app_.get()));
    SceneGraphChoice::ForThisMachine().Apply();

    engine_ = std::make_unique<QQmlApplicationEngine>();
    AddModuleImportPath(*engine_);
    ScorePageProvider::Install(*engine_);
    QObject::connect(engine_.get(), &QQmlEngine::quit, engine_.get(),
                     [] { QCoreApplication::quit(); }, Qt::DirectConnection);

    launcher_ = std::make_unique<Launcher>(engine_.get(), std::move(factory));
    Launcher* launcher = launcher_.get();
    // Headless, no one closes the error window; its text is on standard
    // error already.
    const bool headless = !FatalErrorWindow::HasScreen();
    if (headless)
        QObject::connect(launcher, &Launcher::StartFailed, launcher, &Launcher::CloseApp, Qt::QueuedConnection);

    // A failure inside the launcher's constructor emits its signal before the connection above
    // exists, so the flag is asked as well. Without this test a headless run would enter a loop
    // that nothing ends.
    if (!(headless && launcher->HasStartFailed()))
        QGuiApplication::exec();
    if (launcher->HasStartFailed())
        exitStatus_ = kFailedStatus;
    // Whatever this throws leaves Run outside the event loop and reaches the constructor's
    // handler.
    guarded->RethrowPending();
}

} // namespace kivo::qt
