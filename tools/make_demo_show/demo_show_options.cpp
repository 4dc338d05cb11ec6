/*
 * Turns the argument list into a plain options value, which carries either the settings for a run,
 * the help text or a reason for refusal. Checks run in a fixed order and the first one that
 * applies decides the outcome. The caller must look at the outcome before the other fields, since
 * a refusal can come after some of them are filled.
 */
#include "demo_show_options.h"

#include <QCommandLineParser>

namespace kivo::demo {

DemoShowOptions DemoShowOptions::Parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes the bundled demo show and installs it as the current show."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this text and writes nothing."));
    const QCommandLineOption ifNone(QStringLiteral("if-none-installed"),
                                    QStringLiteral("Writes the demo show only when no show is installed."));
    const QCommandLineOption userData(
        QStringLiteral("user-data"),
        QStringLiteral("The product's user-data folder to install into "
                       "(default: the product's folder under the per-user data folder)."),
        QStringLiteral("folder"));
    const QCommandLineOption serviceFolder(
        QStringLiteral("service-folder"),
        QStringLiteral("Also writes the show service's folder for the demo show (its subfolder \"demo\") "
                       "and installs the show with the credential the service checks."),
        QStringLiteral("folder"));
    const QCommandLineOption varied(
        QStringLiteral("varied"),
        QStringLiteral("Writes the varied show instead: forty songs in 6/8, 5/4, 7/8 and more, with a pick-up, "
                       "tempo and key changes inside a song, an attacca, long and non-Latin titles and a "
                       "ten-minute song."));
    parser.addOption(help);
    parser.addOption(ifNone);
    parser.addOption(userData);
    parser.addOption(serviceFolder);
    parser.addOption(varied);

    DemoShowOptions options;
    // Fills the shared options object through the reference capture and returns a copy, so each
    // check can refuse in a single return statement.
    const auto refuse = [&](const QString& reason) {
        options.outcome = Outcome::Error;
        options.message = reason + QStringLiteral("\nSee make_demo_show --help.");
        return options;
    };
    // parse() only reports errors, whereas process() would print them and exit by itself. Unknown
    // options and missing values end here, even when --help is also given.
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    // Help is tested before the stray arguments, so "--help extra" still shows the text.
    if (parser.isSet(help)) {
        options.outcome = Outcome::Help;
        options.message = parser.helpText();
        return options;
    }
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("Unexpected argument: ") + parser.positionalArguments().first());
    options.ifNoneInstalled = parser.isSet(ifNone);
    options.varied = parser.isSet(varied);
    if (parser.isSet(userData)) {
        options.userDataFolder = parser.value(userData);
        // "--user-data=" counts as set but has an empty value. An empty field means the default
        // folder, so letting it through would silently install somewhere the user did not ask for.
        if (options.userDataFolder.isEmpty())
            return refuse(QStringLiteral("The user-data folder is empty."));
    }
    if (parser.isSet(serviceFolder)) {
        options.serviceFolder = parser.value(serviceFolder);
        // An empty field means that no service folder is wanted, so an empty value is refused
        // rather than ignored.
        if (options.serviceFolder.isEmpty())
            return refuse(QStringLiteral("The service folder is empty."));
    }
    return options;
}

} // namespace kivo::demo
