/*
 * Starts local service processes on demand and hands out their base URLs. baseUrl() turns a
 * scene's service name into command-line options, _start() launches the program and learns its
 * port from a file in the pool's temporary directory, and the result is cached by name. An empty
 * URL from a failed start is cached too, so that name is not tried again.
 */
#include "service_pool.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QThread>

ServicePool::ServicePool(QString program, QObject* parent)
    : QObject(parent), _program(std::move(program))
{
}

ServicePool::~ServicePool()
{
    // Stop the processes here, while _dir still exists: members are destroyed after this body, and
    // that removes the directory holding their data. Each gets 3 s to end politely before it is
    // killed.
    for (QProcess* process : std::as_const(_processes)) {
        process->terminate();
        if (!process->waitForFinished(3000)) process->kill();
        process->waitForFinished(1000);
    }
}

QString ServicePool::baseUrl(const QString& name)
{
    if (_urls.contains(name)) return _urls.value(name);
    QString url;
    if (name == QLatin1String("down")) {
        // A port that was free a moment ago and has nobody listening now.
        QTcpServer probe;
        // Port 0 lets the system choose; the probe stops listening when it leaves this block.
        probe.listen(QHostAddress::LocalHost, 0);
        url = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    } else if (name == QLatin1String("empty")) {
        url = _start(name, {"--seed-count", "0"});
    } else if (name == QLatin1String("slow")) {
        url = _start(name, {"--delay-ms", "600000"});
    } else if (name == QLatin1String("long-ids")) {
        // Ids of nineteen digits, the longest there are.
        url = _start(name, {"--first-id", "9223372036854775000"});
    } else if (name == QLatin1String("failing")) {
        url = _start(name, {"--fail-rate", "1"});
    } else {
        if (name != QLatin1String("normal"))
            qWarning("snap: unknown service \"%s\"; using the normal one", qPrintable(name));
        url = _start(QStringLiteral("normal"), {});
    }
    _urls.insert(name, url);
    return url;
}

QString ServicePool::_start(const QString& name, const QStringList& options)
{
    const QString portFile = _dir.filePath(name + ".port");
    auto* process = new QProcess(this);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    // A fixed seed makes the deck draw the same cards on every run.
    process->start(_program, QStringList{"--port", "0", "--data", _dir.filePath(name),
                                         "--port-file", portFile, "--random-seed", "1"} +
                                 options);
    // Listed before the start is checked, so the destructor covers every process created.
    _processes.append(process);
    if (!process->waitForStarted(5000)) {
        qWarning("snap: cannot start %s: %s", qPrintable(_program),
                 qPrintable(process->errorString()));
        return {};
    }
    const QDeadlineTimer deadline(10000);
    // The port is known once the file has content. Look every 20 ms, for 10 s at most, and give up
    // early if the process exits.
    while (QFileInfo(portFile).size() == 0 && !deadline.hasExpired() &&
           process->state() == QProcess::Running)
        QThread::msleep(20);
    QFile file(portFile);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("snap: the %s service did not start", qPrintable(name));
        return {};
    }
    return QStringLiteral("http://127.0.0.1:%1").arg(QString::fromLatin1(file.readAll().trimmed()));
}
