/*
 * Reads memory figures from, and resets the peak through, text files under /proc.
 */
#include "process_status.h"

#include <QByteArray>
#include <QFile>
#include <QList>

namespace test_support {

qint64 StatusKb(const char* field, const QString& process)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // For "VmRSS:   1234 kB" and the field "VmRSS:", the name is cut off, the padding trimmed and
    // 1234 returned.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

void ResetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

} // namespace test_support
