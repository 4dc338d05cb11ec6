#pragma once

#include <QString>
#include <QStringList>

namespace kivo::demo {

// The tool's command line. Parsing never touches the disk, so a request for
// help or a mistyped option leaves the user's data alone.
struct DemoShowOptions
{
    enum class Outcome { Run, Help, Error };

    Outcome outcome = Outcome::Run;
    bool ifNoneInstalled = false;
    // The varied show rather than the demo show.
    bool varied = false;
    // Empty: the product's folder under the per-user data base folder.
    QString userDataFolder;
    // Not empty: also write the folder the show service serves the demo show
    // from, as the subfolder "demo" of this one, and give the installed show
    // the credential it checks.
    QString serviceFolder;
    // The usage text for Help, the reason and a pointer to --help for Error.
    QString message;

    // arguments: the program name first, as QCoreApplication::arguments().
    static DemoShowOptions Parse(const QStringList& arguments);
};

} // namespace kivo::demo
