#pragma once

#include <QByteArray>
#include <QString>

// The pictures handed to other programs as files (a drag, a copy): one folder in
// the user's cache, one file per item named quib-<id>.<ext>. A file already there
// with the same bytes is reused rather than written again; after each store only
// the most recently used files are kept, so the folder cannot grow without bound.
class PictureFiles {
public:
    // `folder` empty: "shared" in QUIB's cache folder.
    explicit PictureFiles(QString folder = {}, int keep = 100);

    QString folder() const { return _folder; }
    static QString fileName(qint64 id, const QString& extension);

    // Writes the item's picture (or reuses the file that holds these bytes) and
    // returns its absolute path. Throws Failure when the bytes are not a picture
    // or the file cannot be written.
    QString store(qint64 id, const QByteArray& bytes) const;

    // Removes all but the `keep` most recently used picture files.
    void trim() const;

private:
    QString _folder;
    int _keep;
};
