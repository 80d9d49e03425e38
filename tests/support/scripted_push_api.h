#pragma once

#include "api/quib_api.h"

#include <QByteArrayList>
#include <QStringList>
#include <functional>

// A service client whose submit and upload answer as the test says, recording what
// they were sent. With `hold` set, each push waits until release() is called, so a
// test can look at the screen while it is busy.
class ScriptedPushApi : public QuibApi {
    Q_OBJECT
public:
    using Outcome = std::function<std::optional<Item>()>; // may throw a failure

    explicit ScriptedPushApi(QObject* parent = nullptr);

    QCoro::Task<std::optional<Item>> submit(QString url) override;
    QCoro::Task<std::optional<Item>> upload(QByteArray bytes) override;

    // Answers of the next pushes, in order; with none left, a push answers no item.
    QList<Outcome> outcomes;
    bool hold = false;
    void release() { emit released(); }

    QStringList submitted;
    QList<qsizetype> uploadedSizes;
    QByteArray lastUpload;

    static Outcome answerItem(qint64 id);
    static Outcome answerNothing();
    static Outcome refuse(int status, const QString& message);
    static Outcome unreachable();

signals:
    void released();

private:
    QCoro::Task<std::optional<Item>> _answer();
};
