/*
 * Stands in for the platform's services in tests, recording requests or handing back answers set
 * beforehand. FakePlatform owns one double of each kind and registers their addresses with
 * Platform. None of the coroutines here awaits anything, and QCoro tasks start at once, so what a
 * call records is in place when it returns.
 */
#include "fake_platform.h"

#include <QImage>

#include <stdexcept>

MemorySettings::MemorySettings(bool loaded, QObject* parent) : Settings(Unloaded(), parent)
{
    if (loaded) finishLoad({});
}

QCoro::Task<void> MemorySettings::save(Field field, Values values)
{
    // Counted before the failure check, so refused writes count too, while stored keeps its former
    // values.
    ++writes;
    if (failWrites) throw std::runtime_error("settings write failed");
    switch (field) {
    case Field::stash:
        stored.stash = values.stash;
        break;
    case Field::windowFrame:
        stored.windowFrame = values.windowFrame;
        break;
    case Field::lastPickFolder:
        stored.lastPickFolder = values.lastPickFolder;
        break;
    }
    co_return;
}

QCoro::Task<QString> MemorySettings::saveAside(QString text)
{
    ++writes;
    if (failWrites) throw std::runtime_error("settings write failed");
    kept << text;
    // The size is read after the append, so the first text is named kept.1.
    co_return QStringLiteral("kept.%1").arg(kept.size());
}

QCoro::Task<void> FakeClipboard::setText(QString value)
{
    if (fail)
        throw std::runtime_error("clipboard refused");
    text = value;
    co_return;
}

QCoro::Task<void> FakeClipboard::setMimeData(QMimeData* data)
{
    // Takes the data before the failure check, so a refused offer still frees it and leaves the
    // earlier contents in place.
    std::shared_ptr<QMimeData> owned(data);
    if (fail)
        throw std::runtime_error("clipboard refused");
    mimeData = std::move(owned);
    co_return;
}

void FakeClipboard::holdText(const QString& value)
{
    auto* data = new QMimeData;
    data->setText(value);
    hold(data);
}

void FakeClipboard::holdImage(const QImage& image)
{
    auto* data = new QMimeData;
    data->setImageData(image);
    hold(data);
}

QCoro::Task<bool> FakeUrlOpener::open(QUrl url)
{
    opened.append(url);
    co_return answer;
}

QCoro::Task<void> FakeShare::share(QString text, QString subject)
{
    texts.append(text);
    subjects.append(subject);
    co_return;
}

QCoro::Task<std::optional<QString>> FakeFileSelector::pickImage()
{
    ++picks;
    if (nextPath.isEmpty())
        co_return std::nullopt;
    co_return nextPath;
}

QCoro::Task<std::optional<QUrl>> FakeDeepLinkSource::launchingLink()
{
    if (fail)
        throw std::runtime_error("the link portal refused");
    co_return launching;
}

FakePlatform::FakePlatform(QObject* parent) : QObject(parent)
{
    Platform::registerDeepLinks(&links);
    Platform::registerFileSelector(&files);
    Platform::registerShare(&share);
    Platform::registerSettings(&settings);
    Platform::registerUrlOpener(&opener);
    Platform::registerClipboard(&clipboard);
    Platform::registerHaptics(&haptics);
}

FakePlatform::~FakePlatform()
{
    // A destructor's body runs before the members are destroyed, so the doubles still exist during
    // the reset.
    Platform::reset();
}
