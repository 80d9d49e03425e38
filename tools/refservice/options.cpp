/*
 * Turns the command line into an Options value, or into nothing plus a text for the user. The
 * options are declared and registered first; then parse errors, help and stray arguments are dealt
 * with, and after that the values are converted and range-checked one after another. The first
 * check that fails ends the work, so the caller gets one message at a time and no half-filled
 * Options. When an option is repeated, its last value counts.
 */
#include "options.h"

#include <QCommandLineParser>

namespace {

// Both ends of the range are accepted, so 0 and 1 pass while 1.5 or "abc" is refused. `rate` is
// written only on success, which leaves the caller's default in place otherwise.
bool readRate(const QString& text, double* rate)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || value < 0 || value > 1) return false;
    *rate = value;
    return true;
}

} // namespace

std::optional<Options> Options::parse(const QStringList& arguments, QString* error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A QUIB service on 127.0.0.1 with built-in sample images."));
    const QCommandLineOption help(QStringList{"h", "help"}, QStringLiteral("Show this help."));
    const QCommandLineOption port("port", QStringLiteral("Port to listen on; 0 picks a free one."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption data("data", QStringLiteral("Directory for the database (required)."),
                                  QStringLiteral("DIR"));
    const QCommandLineOption portFile(
        "port-file", QStringLiteral("Write the bound port to this file."), QStringLiteral("FILE"));
    const QCommandLineOption requestLog(
        "request-log", QStringLiteral("Append one line per request: method, target, User-Agent."),
        QStringLiteral("FILE"));
    const QCommandLineOption delay("delay-ms", QStringLiteral("Delay every reply by N ms."),
                                   QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption fail(
        "fail-rate", QStringLiteral("Answer this share (0..1) of requests with 500 or 429."),
        QStringLiteral("P"), QStringLiteral("0"));
    const QCommandLineOption truncate(
        "truncate-rate", QStringLiteral("Cut this share (0..1) of reply bodies short."),
        QStringLiteral("P"), QStringLiteral("0"));
    const QCommandLineOption remote(
        "allow-remote-submit",
        QStringLiteral("Let /api/submit fetch from any address, not only this machine."));
    const QCommandLineOption seed(
        "seed-count", QStringLiteral("Items to create on first start, repeating the samples."),
        QStringLiteral("N"));
    const QCommandLineOption randomSeed("random-seed",
                                        QStringLiteral("Seed for /api/bot, for repeatable runs."),
                                        QStringLiteral("N"));
    const QCommandLineOption firstId(
        "first-id", QStringLiteral("The id of the first item on a new database (long ids)."),
        QStringLiteral("N"));
    const QCommandLineOption fetchDeadline(
        "fetch-deadline-ms", QStringLiteral("Time a submit may take to fetch its picture."),
        QStringLiteral("N"), QStringLiteral("10000"));
    const QCommandLineOption readDeadline(
        "read-deadline-ms",
        QStringLiteral("Time a client may take to send a request's headers, then its body."),
        QStringLiteral("N"), QStringLiteral("10000"));
    parser.addOptions({help, port, data, portFile, requestLog, delay, fail, truncate, remote, seed,
                       randomSeed, firstId, fetchDeadline, readDeadline});

    // parse() only reports a problem, where process() would print it and exit by itself; this
    // leaves the output and the exit code to main().
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    // Comes before the check for --data, so --help works alone. The usage text travels in `error`,
    // and main() looks at the arguments again to tell help from a failure.
    if (parser.isSet(help)) {
        *error = parser.helpText();
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument: ") + parser.positionalArguments().first();
        return std::nullopt;
    }

    Options options;
    // Shared by the conversions below. Each one overwrites it, so it has to be read before the
    // next.
    bool ok = false;
    // Without --port the declared default "0" is converted, so an absent option goes through the
    // same check as a given one.
    options.port = parser.value(port).toInt(&ok);
    if (!ok || options.port < 0 || options.port > 65535) {
        *error = QStringLiteral("--port needs a number from 0 to 65535");
        return std::nullopt;
    }
    options.dataDir = parser.value(data);
    // An option left out and one given an empty value look the same here, and both are refused.
    if (options.dataDir.isEmpty()) {
        *error = QStringLiteral("--data DIR is required");
        return std::nullopt;
    }
    options.portFile = parser.value(portFile);
    options.requestLog = parser.value(requestLog);
    options.delayMs = parser.value(delay).toInt(&ok);
    if (!ok || options.delayMs < 0) {
        *error = QStringLiteral("--delay-ms needs a number of milliseconds");
        return std::nullopt;
    }
    if (!readRate(parser.value(fail), &options.failRate) ||
        !readRate(parser.value(truncate), &options.truncateRate)) {
        *error = QStringLiteral("--fail-rate and --truncate-rate need a share from 0 to 1");
        return std::nullopt;
    }
    options.allowRemoteSubmit = parser.isSet(remote);
    // Zero is refused here although --delay-ms takes it: RemoteFetch::get() gives up once no time
    // remains, so a deadline of 0 would end a fetch before its first request.
    options.fetchDeadlineMs = parser.value(fetchDeadline).toInt(&ok);
    if (!ok || options.fetchDeadlineMs <= 0) {
        *error = QStringLiteral("--fetch-deadline-ms needs a number of milliseconds");
        return std::nullopt;
    }
    options.readDeadlineMs = parser.value(readDeadline).toInt(&ok);
    if (!ok || options.readDeadlineMs <= 0) {
        *error = QStringLiteral("--read-deadline-ms needs a number of milliseconds");
        return std::nullopt;
    }
    // isSet() keeps "not given" apart from a given 0: the optional stays empty without the option,
    // while --seed-count 0 stores a real zero.
    if (parser.isSet(seed)) {
        const int count = parser.value(seed).toInt(&ok);
        if (!ok || count < 0) {
            *error = QStringLiteral("--seed-count needs a number of items");
            return std::nullopt;
        }
        options.seedCount = count;
    }
    if (parser.isSet(randomSeed)) {
        const quint64 value = parser.value(randomSeed).toULongLong(&ok);
        if (!ok) {
            *error = QStringLiteral("--random-seed needs a number");
            return std::nullopt;
        }
        options.randomSeed = value;
    }
    if (parser.isSet(firstId)) {
        const qint64 value = parser.value(firstId).toLongLong(&ok);
        // main() passes this value minus one to startIdsAfter(), so the smallest allowed id, 1,
        // becomes 0, and --first-id 1000 becomes 999.
        if (!ok || value < 1) {
            *error = QStringLiteral("--first-id needs a positive number");
            return std::nullopt;
        }
        options.firstId = value;
    }
    return options;
}
