#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

class QProcess;

// Reference services for the scenes, started on first use and stopped with the
// pool. A scene names the service it wants:
//   "normal"  the samples (the default)
//   "empty"   no items at all
//   "slow"    answers nothing for ten minutes: the loading states
//   "failing" answers every request with 500 or 429
//   "long-ids" the samples under ids of nineteen digits
//   "down"    nothing listens: connection refused
class ServicePool : public QObject {
    Q_OBJECT
public:
    explicit ServicePool(QString program, QObject* parent = nullptr);
    ~ServicePool() override;

    // The base URL for the named service, or empty (with a warning) when it cannot start.
    QString baseUrl(const QString& name);

private:
    QString _start(const QString& name, const QStringList& options);
    QString _program;
    QTemporaryDir _dir;
    QHash<QString, QString> _urls;
    QList<QProcess*> _processes;
};
