#include "api/encoded_body.h"

#include <zlib.h>

#include <algorithm>

struct EncodedBody::Inflater {
    z_stream stream{};
    bool open = false;
    // "deflate" is meant to be zlib-wrapped, but some servers send it raw: the
    // first bytes decide.
    bool rawFallback = false;
    bool started = false;
    bool ended = false;

    bool begin(int windowBits)
    {
        if (open) inflateEnd(&stream);
        stream = z_stream{};
        open = inflateInit2(&stream, windowBits) == Z_OK;
        return open;
    }
    ~Inflater()
    {
        if (open) inflateEnd(&stream);
    }
};

EncodedBody::EncodedBody(const QByteArray& encoding)
{
    const QByteArray name = encoding.trimmed().toLower();
    if (name == "gzip" || name == "x-gzip" || name == "deflate") {
        _inflater = std::make_unique<Inflater>();
        // 15 + 32: a zlib or a gzip header, whichever the stream has.
        _inflater->rawFallback = name == "deflate";
        if (!_inflater->begin(15 + 32)) _broken = true;
    }
}

EncodedBody::~EncodedBody() = default;

bool EncodedBody::unpack(const QByteArray& raw, QByteArray& out, qsizetype room)
{
    if (!_inflater) {
        out += raw.left(room);
        return raw.size() > room;
    }
    if (_broken || _inflater->ended || raw.isEmpty()) return false;
    Inflater& in = *_inflater;
    const auto feed = [&in, &raw] {
        in.stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.constData()));
        in.stream.avail_in = static_cast<uInt>(raw.size());
    };
    feed();
    // Unpacked a piece at a time, so a body that unpacks to gigabytes costs at most
    // the room and one piece.
    char piece[64 * 1024];
    qsizetype written = 0;
    for (;;) {
        in.stream.next_out = reinterpret_cast<Bytef*>(piece);
        in.stream.avail_out = sizeof piece;
        const int result = inflate(&in.stream, Z_NO_FLUSH);
        if (result == Z_DATA_ERROR && in.rawFallback && !in.started) {
            // Not zlib-wrapped: the same bytes again as a raw deflate stream.
            in.rawFallback = false;
            if (!in.begin(-15)) {
                _broken = true;
                return false;
            }
            feed();
            continue;
        }
        in.started = true;
        const qsizetype produced = qsizetype(sizeof piece) - in.stream.avail_out;
        const qsizetype taken = std::min(produced, room - written);
        out.append(piece, taken);
        written += taken;
        if (produced > taken) return true;
        if (result == Z_STREAM_END) {
            in.ended = true;
            return false;
        }
        if (result != Z_OK && result != Z_BUF_ERROR) {
            _broken = true;
            return false;
        }
        // Everything given was used and nothing more is held back.
        if (result == Z_BUF_ERROR || (in.stream.avail_in == 0 && in.stream.avail_out > 0))
            return false;
    }
}
