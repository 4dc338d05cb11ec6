// Writes the bundled demo show and installs it as the current show.
//   make_demo_show [--help] [--if-none-installed] [--varied] [--user-data <folder>] [--service-folder <folder>]
// Anything else is refused with status 2 before a file is written.
#include "demo_service_writer.h"
#include "demo_show_options.h"
#include "demo_show_writer.h"
#include "varied_show_writer.h"

#include "kivo_core/current_show.h"
#include "kivo_paths/user_data_paths.h"

#include <QDir>
#include <QGuiApplication>

#include <iostream>

// Returns 0 after a run, after help and when an installed show is left alone, 1 when writing
// throws, and 2 for a refused command line.
int main(int argc, char** argv)
{
    // Must happen before the application object is built, because Qt picks its platform plugin
    // there. "offscreen" lets fonts and images work without a display; a value already set by the
    // user wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const auto options = kivo::demo::DemoShowOptions::Parse(app.arguments());
    using Outcome = kivo::demo::DemoShowOptions::Outcome;
    if (options.outcome == Outcome::Help) {
        std::cout << options.message.toStdString();
        return 0;
    }
    if (options.outcome == Outcome::Error) {
        std::cerr << options.message.toStdString() << std::endl;
        return 2;
    }
    const QString userData = options.userDataFolder.isEmpty()
        ? QDir(kivo::paths::UserDataBasePath()).filePath(QStringLiteral("pellora"))
        : options.userDataFolder;

    try {
        QDir().mkpath(userData);
        kivo::CurrentShow table(std::filesystem::u8path(userData.toStdString()));
        // Leaves before the service folder is considered, so that folder is not written either.
        if (options.ifNoneInstalled && !table.GetShows().empty()) {
            std::cout << "A show is installed; the demo show is left as it is." << std::endl;
            return 0;
        }
        // Made once and handed to both writers below: the installed show holds the plain
        // credential and the service folder its hash, so two separate calls would give a pair that
        // does not match. Without a service folder it stays empty.
        const std::string credential =
            options.serviceFolder.isEmpty() ? std::string() : kivo::demo::DemoServiceWriter::NewCredential();
        using kivo::demo::DemoShowWriter;
        using kivo::demo::VariedShowWriter;
        const std::string folder = options.varied ? VariedShowWriter::Install(userData.toStdString(), credential)
                                                  : DemoShowWriter::Install(userData.toStdString(), credential);
        std::cout << (options.varied ? "Varied show" : "Demo show") << " written to " << folder << std::endl;
        if (!options.serviceFolder.isEmpty()) {
            // The subfolder is "demo" for the varied show too.
            const QString served = QDir(options.serviceFolder).filePath(QStringLiteral("demo"));
            // Copies from the folder just installed, so it has to come after Install(). The names
            // must be chosen by the same switch as the show itself.
            kivo::demo::DemoServiceWriter::Write(
                folder, served.toStdString(), credential,
                options.varied ? VariedShowWriter::showName : DemoShowWriter::showName,
                options.varied ? VariedShowWriter::customerName : DemoShowWriter::customerName);
            std::cout << "Show service folder written to " << served.toStdString() << std::endl;
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "The demo show could not be written: " << e.what() << std::endl;
        return 1;
    }
}
