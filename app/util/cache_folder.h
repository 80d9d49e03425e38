#pragma once

#include <QString>

// QUIB's own folder in the user's cache ($XDG_CACHE_HOME/quib/quib): the picture
// cache lives in "images" below it, the files handed to other programs in "shared".
// Named here rather than taken from the application's name, so renaming the
// program never strands what users already have cached.
namespace CacheFolder {

// The folder's path (not created). A folder left by a build that took the name
// from the program ("quib/QUIB") is moved here once, when nothing is here yet.
QString path();

} // namespace CacheFolder
