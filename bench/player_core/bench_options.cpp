/*
 * Checks the arguments against the option table, stopping at the first problem, and builds the
 * help text from the same table. Values are only tested here, not kept.
 */
#include "bench_options.h"

#include <algorithm>

namespace bench {

CommandLine CheckCommandLine(const QStringList& args, const std::vector<Option>& options)
{
    CommandLine line;
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Help ends the check at once, but a bad option standing before it is reported first.
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            line.help = true;
            return line;
        }
        const bool known = std::any_of(options.begin(), options.end(),
                                       [&](const Option& o) { return arg == QLatin1String(o.name); });
        if (!known) {
            line.error = QStringLiteral("Unknown option \"%1\".").arg(arg);
            return line;
        }
        // Stays false when the option is the last argument, so a missing value and one that is no
        // number give the same error.
        bool number = false;
        if (i + 1 < args.size())
            args[i + 1].toDouble(&number);
        if (!number) {
            line.error = QStringLiteral("%1 takes a number.").arg(arg);
            return line;
        }
        // Steps over the value, which would otherwise be looked up as an option.
        ++i;
    }
    return line;
}

QString Usage(const QString& program, const std::vector<Option>& options)
{
    QString text = QStringLiteral("Usage: %1 [option value]...\n"
                                  "Times the player engine and prints its figures. The defaults are shown;\n"
                                  "0 leaves a part out.\n\n")
                       .arg(program);
    int width = 0;
    // Name, a space and the default: 7 and 2 characters need 10. The negative width below pads on
    // the right.
    for (const Option& o : options)
        width = std::max(width, int(qstrlen(o.name) + 1 + qstrlen(o.fallback)));
    for (const Option& o : options) {
        const QString left = QStringLiteral("%1 %2").arg(QLatin1String(o.name), QLatin1String(o.fallback));
        text += QStringLiteral("  %1  %2\n").arg(left, -width).arg(QLatin1String(o.meaning));
    }
    text += QStringLiteral("  %1  %2\n").arg(QStringLiteral("--help"), -width).arg(QStringLiteral("this list"));
    return text;
}

} // namespace bench
