// Linked into every test executable: before main runs, the per-user data and
// settings folders move into a temporary folder of this process, so a test
// run by hand, outside ctest, never reads or writes the user's real data.
// Child processes the tests start inherit the same folders.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

class PrivateUserFolders
{
public:
    PrivateUserFolders()
    {
        if (!root_.isValid()) {
            std::fprintf(stderr, "No temporary folder for the test's user data: %s\n",
                         qPrintable(root_.errorString()));
            std::abort();
        }
        Point("XDG_DATA_HOME", QStringLiteral("data"));
        Point("XDG_CONFIG_HOME", QStringLiteral("config"));
    }

private:
    void Point(const char* variable, const QString& name)
    {
        const QString folder = QDir(root_.path()).filePath(name);
        QDir().mkpath(folder);
        qputenv(variable, QFile::encodeName(folder));
    }

    QTemporaryDir root_;
};

const PrivateUserFolders privateUserFolders;

} // namespace
