#pragma once

#include <QByteArray>
#include <memory>

// Undoes a reply's Content-Encoding as its bytes are read, never producing more
// than asked for. Qt's own decompression cannot be bounded from outside: its
// guard against a small body that unpacks to gigabytes ends the reply with an
// error but never finishes it, so a request runs to its deadline. QUIB asks for
// gzip and deflate itself (which turns Qt's decompression off) and unpacks them
// here, where the reply's byte cap counts the unpacked bytes.
class EncodedBody {
public:
    // `encoding` is the reply's Content-Encoding header. Bodies in an encoding not
    // understood here (none was asked for) pass through unchanged.
    explicit EncodedBody(const QByteArray& encoding);
    ~EncodedBody();
    EncodedBody(const EncodedBody&) = delete;
    EncodedBody& operator=(const EncodedBody&) = delete;

    // Unpacks `raw` and appends at most `room` bytes of the result to `out`; true
    // when the result would have been longer (the caller's cap is passed). Input
    // past that point is dropped. A broken stream ends what comes out.
    bool unpack(const QByteArray& raw, QByteArray& out, qsizetype room);
    bool broken() const { return _broken; }

private:
    struct Inflater;
    std::unique_ptr<Inflater> _inflater;
    bool _broken = false;
};
