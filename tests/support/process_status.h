#pragma once

#include <QString>
#include <QtGlobal>

// Memory figures of a process as the kernel keeps them in /proc/<pid>/status.
namespace test_support {

// The figure of a field such as "VmRSS:" or "VmHWM:", in KiB; -1 where the
// file or the field cannot be read. `process` is a process id or "self".
qint64 StatusKb(const char* field, const QString& process = QStringLiteral("self"));

// Starts this process's peak resident size (VmHWM) again from its size now.
void ResetPeakResident();

} // namespace test_support
