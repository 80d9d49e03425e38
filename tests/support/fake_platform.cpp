#include "fake_platform.h"

#include <QImage>

#include <stdexcept>

QCoro::Task<std::optional<QString>> MemoryPreferences::read(QString key)
{
    if (failReads)
        throw std::runtime_error("preferences unavailable");
    if (!values.contains(key))
        co_return std::nullopt;
    co_return values.value(key);
}

QCoro::Task<void> MemoryPreferences::write(QString key, QString value)
{
    ++writes;
    if (failWrites)
        throw std::runtime_error("preferences write failed");
    values.insert(key, value);
    co_return;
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
    std::shared_ptr<QMimeData> owned(data);
    if (fail) throw std::runtime_error("clipboard refused");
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
    Platform::registerPreferences(&preferences);
    Platform::registerUrlOpener(&opener);
    Platform::registerClipboard(&clipboard);
    Platform::registerHaptics(&haptics);
}

FakePlatform::~FakePlatform() { Platform::reset(); }
