#include "autostart_entry.h"

#include "app_identity.h"
#include "launch_options.h"
#include "util/file_replace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Desktop entry values keyed by name, from the [Desktop Entry] group only. Read
// each time the tray menu opens, so only the head of the file is read: a real
// entry is a few hundred bytes, and a huge file must not hold the menu up.
QHash<QString, QString> readEntryGroup(const QString& path)
{
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return values;
    const QByteArray head = file.read(AutostartEntry::maxReadBytes);
    bool inGroup = false;
    for (const QByteArray& raw : head.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inGroup || line.startsWith(QLatin1Char('#')) || equals <= 0) continue;
        values.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return values;
}

QString displayPath(const QString& path)
{
    const QString home = QDir::homePath();
    if (path == home || path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

} // namespace

AutostartEntry::AutostartEntry(QString folder, QString program)
    : _folder(std::move(folder)), _program(std::move(program))
{
    if (_folder.isEmpty())
        _folder =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/autostart";
    if (_program.isEmpty()) _program = QCoreApplication::applicationFilePath();
}

QString AutostartEntry::filePath() const
{
    return QDir(_folder).filePath(AppIdentity::id() + QStringLiteral(".desktop"));
}

bool AutostartEntry::isEnabled() const
{
    const QFileInfo info(filePath());
    if (!info.isFile()) return false;
    const QHash<QString, QString> values = readEntryGroup(info.filePath());
    if (values.value(QStringLiteral("Hidden")) == QLatin1String("true")) return false;
    if (values.value(QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false"))
        return false;
    return true;
}

QString AutostartEntry::problem() const
{
    if (_program.contains(QLatin1Char('\n')) || _program.contains(QLatin1Char('\r')))
        return QStringLiteral("This program's path cannot be written into an autostart entry.");
    // The nearest part of the folder's path that exists decides: a folder can be
    // made under a folder, never under a file.
    QFileInfo info(_folder);
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath()) break;
        info = QFileInfo(parent);
    }
    if (!info.isDir())
        return QStringLiteral("%1 is not a folder, so QUIB cannot add itself there.")
            .arg(displayPath(info.absoluteFilePath()));
    if (!info.isWritable())
        return QStringLiteral("%1 cannot be written to.").arg(displayPath(info.absoluteFilePath()));
    const QFileInfo entry(filePath());
    if (entry.exists() && !entry.isFile())
        return QStringLiteral("%1 is not a file.").arg(displayPath(entry.absoluteFilePath()));
    return {};
}

bool AutostartEntry::setEnabled(bool enabled)
{
    _lastError.clear();
    if (const QString why = problem(); !why.isEmpty()) {
        _lastError = why;
        return false;
    }
    if (!enabled) {
        QFile file(filePath());
        if (file.exists() && !file.remove()) {
            _lastError = QStringLiteral("%1 could not be removed: %2")
                             .arg(displayPath(filePath()), file.errorString());
            return false;
        }
        return true;
    }
    if (!QDir().mkpath(_folder)) {
        _lastError = QStringLiteral("%1 could not be made.").arg(displayPath(_folder));
        return false;
    }
    const QString text =
        QStringLiteral("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=%1\n"
                       "Comment=Approval images from the system tray\n"
                       "Exec=%2\n"
                       "Icon=%3\n"
                       "Terminal=false\n"
                       "X-GNOME-Autostart-enabled=true\n")
            .arg(AppIdentity::displayName(), execLine(_program), AppIdentity::id());
    // A link under the entry's name is replaced by the entry, never written through.
    if (const QString error = FileReplace::write(filePath(), text.toUtf8()); !error.isEmpty()) {
        _lastError =
            QStringLiteral("%1 could not be written: %2").arg(displayPath(filePath()), error);
        return false;
    }
    return true;
}

QString AutostartEntry::execLine(const QString& program)
{
    return execValue(program) + QLatin1Char(' ') + LaunchOptions::backgroundOption;
}

bool AutostartEntry::upgrade()
{
    _lastError.clear();
    QFile file(filePath());
    if (!QFileInfo(file).isFile() || file.size() > maxReadBytes) return false;
    if (!file.open(QIODevice::ReadOnly)) return false;
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    // Only the line an earlier QUIB wrote, exactly: an entry the user changed by
    // hand (another program, options of their own) is theirs and stays as it is.
    const QByteArray earlier = "Exec=" + execValue(_program).toUtf8();
    bool inGroup = false;
    bool changed = false;
    for (QByteArray& line : lines) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[')) {
            inGroup = trimmed == "[Desktop Entry]";
            continue;
        }
        if (inGroup && trimmed == earlier) {
            line = "Exec=" + execLine(_program).toUtf8();
            changed = true;
        }
    }
    if (!changed) return false;
    if (const QString error = FileReplace::write(filePath(), lines.join('\n')); !error.isEmpty()) {
        _lastError =
            QStringLiteral("%1 could not be written: %2").arg(displayPath(filePath()), error);
        return false;
    }
    return true;
}

QString AutostartEntry::execValue(const QString& program)
{
    // Field codes start with '%', so a literal one is doubled.
    QString argument = program;
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    const bool quote =
        std::any_of(argument.begin(), argument.end(), [](QChar c) { return reserved.contains(c); });
    if (quote) {
        QString quoted;
        for (const QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        argument = QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    // Then the key file's own escaping of backslashes in a string value.
    argument.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return argument;
}
