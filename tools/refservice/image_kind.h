#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The picture formats the service accepts, told apart by their first bytes.
struct ImageKind {
    QString mimeType;  // "image/png"
    QString extension; // "png"

    static std::optional<ImageKind> sniff(const QByteArray& bytes);
};
