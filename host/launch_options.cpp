#include "launch_options.h"

LaunchOptions LaunchOptions::parse(const QStringList& arguments)
{
    LaunchOptions options;
    bool haveLink = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // Only before the link: a link is never an option, whatever it looks like.
        if (!haveLink && argument == backgroundOption) {
            options.background = true;
            continue;
        }
        if (!haveLink) {
            options.link = argument;
            haveLink = true;
        }
    }
    return options;
}
