/*
 * Takes memory and CPU readings of the running process from the kernel and prints results one per
 * line, flushed at once so that they are out before the program quits.
 */
#include "probes.h"

#include <QFile>
#include <cstdio>
#include <sys/resource.h>

qint64 Probes::rssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    // "VmRSS:  5120 kB" gives 5120; without such a line the result is -1.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

double Probes::cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void Probes::report(const QString& name, double value)
{
    std::printf("RESULT %s %.4f\n", qPrintable(name), value);
    std::fflush(stdout);
}

void Probes::reportAll(const QString& name, const QList<double>& values)
{
    for (double value : values)
        report(name, value);
}
