#pragma once

#include "picture/picture_fetch.h"

#include <QCoroTask>
#include <QUrl>
#include <memory>
#include <stop_token>

class DecodedPicture;

namespace PictureLoad {

// Fetches a picture (PictureFetch::fetch) and reads what it is off the window's
// thread, ready to be decoded at the size it is shown. Throws what the fetch
// throws, and Failure when the bytes are no picture that can be read.
QCoro::Task<std::unique_ptr<DecodedPicture>> open(QUrl url, PictureFetch::Limits limits,
                                                  std::stop_token stop);

} // namespace PictureLoad
