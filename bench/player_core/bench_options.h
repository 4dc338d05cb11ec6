#pragma once
// The bench's command line: every option with its default and meaning, so
// that --help lists them and a misspelt one stops the run before it starts
// instead of being passed over.
#include <QString>
#include <QStringList>

#include <vector>

namespace bench {

struct Option
{
    const char* name;
    const char* fallback; // as the help shows it
    const char* meaning;
};

struct CommandLine
{
    bool help = false;
    QString error; // empty when the line is good
};

// args as the application has them, the program first.
CommandLine CheckCommandLine(const QStringList& args, const std::vector<Option>& options);
QString Usage(const QString& program, const std::vector<Option>& options);

} // namespace bench
