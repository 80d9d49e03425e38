#pragma once

#include <QFile>
#include <QtGlobal>

#include <cstddef>
#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

// The process's peak resident memory (VmHWM), and setting that peak back to what is
// resident now, so a test can tell what one step of it took at its worst.
namespace ResidentMemory {

inline qint64 peak()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

inline qint64 resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
        clear.close(); // written only now
    }
    return peak();
}

// The heap memory the program holds now: what it allocated and has not freed
// (not what the allocator keeps for later, nor the sanitizer's quarantine).
inline qint64 liveHeapBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#endif
}

} // namespace ResidentMemory
