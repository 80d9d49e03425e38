#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the reference service was asked to do on its command line.
struct Options {
    int port = 0;            // 0: a free port, chosen by the system
    QString dataDir;         // holds the SQLite database and nothing else
    QString portFile;        // receives the port once the socket is bound
    QString requestLog;      // one line per request received
    int delayMs = 0;         // every reply waits this long
    double failRate = 0;     // share of requests answered with 500 or 429
    double truncateRate = 0; // share of replies whose body is cut short
    bool allowRemoteSubmit = false;
    int fetchDeadlineMs = 10'000;      // a submit's whole fetch of the picture
    int readDeadlineMs = 10'000;       // a request's headers, and then its body
    std::optional<int> seedCount;      // items to seed; default one per sample
    std::optional<quint64> randomSeed; // makes /api/bot repeatable
    std::optional<qint64> firstId;     // the first item's id on a new database

    // Parses the arguments (the program name first). On failure returns none and
    // puts the reason in `error`; "--help" also returns none with the usage text.
    static std::optional<Options> parse(const QStringList& arguments, QString* error);
};
