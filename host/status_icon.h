#pragma once

#include <QIcon>

// The tray icon: the built-in picture at 16 to 64 px (and 128 for twice the
// density), for panels and trays that take pixels, named by the application's
// theme name where the theme has it, so panels that look icons up by name find
// the installed one (and its symbolic variant).
QIcon statusIcon();
// The built-in pictures alone.
QIcon builtInStatusIcon();
