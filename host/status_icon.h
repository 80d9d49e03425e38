#pragma once

#include <QIcon>

// The tray icon: the application's icon by its theme name where it is installed,
// so panels that look icons up by name find it (and its symbolic variant), with
// the same picture built in at 16 to 64 px for panels and trays that take pixels.
QIcon statusIcon();
// The built-in pictures alone.
QIcon builtInStatusIcon();
