#pragma once

#include <QLoggingCategory>

// One logging category per area, so that QT_LOGGING_RULES can follow one of them
// ("quib.api.debug=true") without the noise of the others. By default only warnings
// (and worse) print: a warning is a fault someone should look at, written once where
// it is caught; what ordinary use does is debug, and info tells of what QUIB did on
// its own (a folder it moved, a window it could not have); both stay quiet unless
// the rules turn them on.
Q_DECLARE_LOGGING_CATEGORY(lcApi)   // quib.api: the service's requests and how they ended
Q_DECLARE_LOGGING_CATEGORY(lcState) // quib.state: deck, log, stash, push and item actions
Q_DECLARE_LOGGING_CATEGORY(lcLinks) // quib.links: links to items from the desktop
Q_DECLARE_LOGGING_CATEGORY(lcHost)  // quib.host: the program, its tray, window and chooser
Q_DECLARE_LOGGING_CATEGORY(lcImage) // quib.image: fetching, decoding and playing pictures
