#pragma once

#include <QString>
#include <QStringList>

// What the command line asks of a launch: `quib [--background] [link]`.
// `--background` is how the autostart entry starts QUIB at login: it comes up in
// the tray without dropping its window down. The first other argument is the link
// (or text that turns out to be none); anything after it is ignored, as before.
struct LaunchOptions {
    static constexpr QLatin1String backgroundOption{"--background"};

    bool background = false;
    QString link;

    // `arguments` as QCoreApplication::arguments() gives them, the program first.
    static LaunchOptions parse(const QStringList& arguments);
};
