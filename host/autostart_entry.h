#pragma once

#include <QString>

// Start at login through an XDG autostart entry: the file
// <autostart folder>/<application id>.desktop starting the installed program
// with --background, so that at login it comes up in the tray without its window.
// Whether it is on is read from that file each time, so the answer survives a
// restart and follows changes made by the desktop's own settings.
class AutostartEntry {
public:
    // How much of an existing entry is read to tell whether it is on.
    static constexpr qint64 maxReadBytes = 64 * 1024;

    // `folder` empty: $XDG_CONFIG_HOME/autostart (~/.config/autostart).
    // `program`: the command the entry runs; empty: this program's own path.
    explicit AutostartEntry(QString folder = {}, QString program = {});

    QString filePath() const;

    // On when the entry exists and is not switched off inside (Hidden=true, or
    // the GNOME enable key set to false).
    bool isEnabled() const;

    // Empty when the entry can be written and removed; otherwise a sentence for
    // the user saying why not (the folder is a file, cannot be made, ...).
    QString problem() const;

    // Writes or removes the entry. False with problem() / lastError() set when
    // that failed; the file is then as it was.
    bool setEnabled(bool enabled);
    QString lastError() const { return _lastError; }

    // Gives an entry an earlier version wrote (the program without --background)
    // the quiet start. True when the file was rewritten; an entry that is not
    // exactly such an one is left alone.
    bool upgrade();

    // The Exec value for a program path, quoted as desktop entries require.
    static QString execValue(const QString& program);
    // The entry's whole Exec value: the program, quoted, and --background.
    static QString execLine(const QString& program);

private:
    QString _folder;
    QString _program;
    QString _lastError;
};
