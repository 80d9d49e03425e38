#include "api/request_rules.h"

#include <QNetworkRequest>

namespace RequestRules {

void apply(QNetworkRequest& request)
{
    // Set before Qt would add its own agent string, which it then leaves out.
    request.setRawHeader("User-Agent", "quib-app");
    request.setRawHeader("Accept-Language", "en-US");
    // Named here, Qt leaves bodies packed: CappedReply unpacks them within its cap.
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    // Manual: cookies are neither sent from nor saved to the manager's jar.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
}

} // namespace RequestRules
