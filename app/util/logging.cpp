#include "util/logging.h"

Q_LOGGING_CATEGORY(lcApi, "quib.api")
Q_LOGGING_CATEGORY(lcState, "quib.state")
Q_LOGGING_CATEGORY(lcLinks, "quib.links")
Q_LOGGING_CATEGORY(lcHost, "quib.host")
Q_LOGGING_CATEGORY(lcImage, "quib.image")
