#pragma once

#include <QLoggingCategory>

// One logging category per area, so that QT_LOGGING_RULES can follow one of them
// ("quib.api.debug=true") without the noise of the others.
Q_DECLARE_LOGGING_CATEGORY(lcApi)
Q_DECLARE_LOGGING_CATEGORY(lcState)
Q_DECLARE_LOGGING_CATEGORY(lcLinks)
Q_DECLARE_LOGGING_CATEGORY(lcHost)
Q_DECLARE_LOGGING_CATEGORY(lcImage)
