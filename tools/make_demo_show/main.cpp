// Writes the bundled demo show and installs it as the current show.
//   make_demo_show [--if-none-installed] [--user-data <folder>]
#include "demo_show_writer.h"

#include "kivo_core/current_show.h"
#include "kivo_paths/user_data_paths.h"

#include <QDir>
#include <QGuiApplication>

#include <iostream>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool ifNone = args.contains(QStringLiteral("--if-none-installed"));
    QString userData = QDir(kivo::paths::UserDataBasePath()).filePath(QStringLiteral("pellora"));
    const int at = args.indexOf(QStringLiteral("--user-data"));
    if (at > 0 && at + 1 < args.size())
        userData = args[at + 1];

    try {
        QDir().mkpath(userData);
        kivo::CurrentShow table(std::filesystem::u8path(userData.toStdString()));
        if (ifNone && !table.GetShows().empty()) {
            std::cout << "A show is installed; the demo show is left as it is." << std::endl;
            return 0;
        }
        const std::string folder = kivo::demo::DemoShowWriter::Install(userData.toStdString());
        std::cout << "Demo show written to " << folder << std::endl;
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "The demo show could not be written: " << e.what() << std::endl;
        return 1;
    }
}
