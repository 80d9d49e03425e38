#pragma once

#include "picture/picture_fetch.h"

#include <QCoroTask>
#include <QImage>
#include <QSize>
#include <QUrl>
#include <memory>
#include <stop_token>

class DecodedPicture;

namespace PictureLoad {

// Fetches a picture (PictureFetch::fetch) and reads what it is off the window's
// thread, ready to be decoded at the size it is shown. Throws what the fetch
// throws, and Failure when the bytes are no picture that can be read.
//
// A picture opened a moment ago comes back at once, without a fetch, seeded with
// the frame last shown of it: the deck makes its top card anew after each swipe,
// and the stash and the item screen show again what a card or a tile has just
// shown, so each would otherwise blink a spinner while the same bytes are read
// and decoded again. Only a few pictures are kept so, on the window's thread.
QCoro::Task<std::unique_ptr<DecodedPicture>> open(QUrl url, PictureFetch::Limits limits,
                                                  std::stop_token stop);

// Reads a picture the disk cache holds and decodes it to fit `box`, off the
// window's thread, into the pictures opened a moment ago: the next open() of it
// comes back at once with that frame, to show until the item's own decode at its
// size arrives. Nothing when the cache holds no readable picture for `url`, or it
// was opened already. For screens that are about to be shown (the stash tab,
// built on first use, offline as well).
QCoro::Task<void> prepare(QUrl url, QSize box);

// Notes the frame an item shows of `url`, for the next open() of it.
void shown(const QUrl& url, const QImage& frame);

// Lets go of the pictures kept for a moment (as a new run of the program starts
// without them).
void forgetRecent();

} // namespace PictureLoad
