#pragma once

#include <QByteArray>
#include <QString>

// Writing a file other programs read (a picture handed out in a drag, the autostart
// entry) without ever writing through a link: the bytes go to a fresh file of its
// own in the same folder, which then takes the name in one rename. A symbolic link
// found under the name is replaced by the file itself, so what it pointed to is
// never opened, and a reader sees the old file or the new one, never half of one.
namespace FileReplace {

// Empty on success, else a sentence saying what failed. `mode`: the new file's
// permission bits.
QString write(const QString& path, const QByteArray& bytes, int mode = 0644);

} // namespace FileReplace
