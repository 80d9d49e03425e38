// quib-refservice: a QUIB service on 127.0.0.1 with built-in sample images.
//   quib-refservice --data DIR [--port N] [--port-file FILE] [--request-log FILE] ...
// See --help for the fault options used by reliability tests.
#include "item_store.h"
#include "options.h"
#include "seeder.h"
#include "service.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <QTextStream>
#include <csignal>
#include <pthread.h>
#include <thread>

namespace {

// Writes the port in one go, so a reader polling the file never sees half of it.
bool writePortFile(const QString& path, int port)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(QByteArray::number(port) + '\n');
    return file.commit();
}

} // namespace

int main(int argc, char** argv)
{
    // Signals are taken by one waiting thread instead of a handler, so stopping
    // the server happens outside signal context. Threads made later inherit the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QString error;
    const auto options = Options::parse(app.arguments(), &error);
    if (!options) {
        const bool help = app.arguments().contains("--help") || app.arguments().contains("-h");
        err << error << '\n';
        return help ? 0 : 2;
    }

    if (!QDir().mkpath(options->dataDir)) {
        err << "cannot create " << options->dataDir << '\n';
        return 1;
    }
    ItemStore store;
    error = store.open(QDir(options->dataDir).filePath(QStringLiteral("refservice.sqlite3")));
    if (!error.isEmpty()) {
        err << "cannot open the database: " << error << '\n';
        return 1;
    }
    try {
        if (options->firstId) store.startIdsAfter(*options->firstId - 1);
        Seeder::seed(store, options->seedCount, QDateTime::currentDateTimeUtc());
    } catch (const std::exception& e) {
        err << "cannot seed the database: " << e.what() << '\n';
        return 1;
    }

    Service service(*options, store);
    const int port = service.bind(&error);
    if (port < 0) {
        err << error << '\n';
        return 1;
    }
    if (!options->portFile.isEmpty() && !writePortFile(options->portFile, port)) {
        err << "cannot write " << options->portFile << '\n';
        return 1;
    }
    QTextStream(stdout) << port << Qt::endl;
    err << "quib-refservice: " << store.count() << " items at " << service.baseUrl() << Qt::endl;

    std::thread stopper([&service, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        service.stop();
    });
    stopper.detach();
    service.run();
    return 0;
}
