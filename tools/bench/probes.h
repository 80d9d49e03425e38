#pragma once

#include <QList>
#include <QString>

// Readings of this process and small statistics for the bench programs.
namespace Probes {

// Resident set size now, in KiB (VmRSS).
qint64 rssKiB();
// User + system CPU time of this process so far, in ms.
double cpuMs();
// "RESULT <name> <value>" on stdout, one line, flushed: tools/bench/run reads these.
void report(const QString& name, double value);
void reportAll(const QString& name, const QList<double>& values);

} // namespace Probes
