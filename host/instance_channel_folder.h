#pragma once

#include <QString>
#include <optional>

// Where the instance channel keeps its socket and lock: a folder that only this
// user can enter. Anyone who could create the socket first would receive every
// link the user opens (tokens included), so a folder that is not plainly ours and
// private is refused, never repaired or shared.
namespace ChannelFolder {

// XDG_RUNTIME_DIR when it is a private folder of this user; otherwise a folder
// "quib-<uid>" in the temporary folder, made private on first use. None when
// that folder exists and is not private; `error` then says why and what to do.
std::optional<QString> locate(QString* error);

// The same, with the runtime and temporary folders given (empty runtime: none).
std::optional<QString> locate(const QString& runtimeDir, const QString& tempDir, QString* error);

// Whether `path` is a real folder (not a link to one), owned by this user, that
// nobody else may read, write or enter. When not, `why` says what is wrong.
bool isPrivate(const QString& path, QString* why);

} // namespace ChannelFolder
