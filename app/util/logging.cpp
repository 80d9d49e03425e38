/*
 * Defines the logging categories its header declares, one definition each for all including
 * sources to link against.
 */
#include "util/logging.h"

Q_LOGGING_CATEGORY(lcApi, "quib.api", QtWarningMsg)
Q_LOGGING_CATEGORY(lcState, "quib.state", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLinks, "quib.links", QtWarningMsg)
Q_LOGGING_CATEGORY(lcHost, "quib.host", QtWarningMsg)
Q_LOGGING_CATEGORY(lcImage, "quib.image", QtWarningMsg)
