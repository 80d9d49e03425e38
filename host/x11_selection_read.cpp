/*
 * Fetches the clipboard by speaking the X selection protocol directly: it asks the owner to
 * convert the selection into a property on a private window, then reads that property. A small
 * first read shows the size and whether the data comes whole or in pieces, so the limit is checked
 * before the bulk is fetched. Each wait for the owner goes through Connection::waitFor(), which is
 * bounded by time. The calls share no state, since each opens its own connection. Listing the
 * offered forms is the same read with the target TARGETS, followed by turning the atoms into
 * names.
 */
#include "x11_selection_read.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// xcb hands out replies and events allocated with malloc, so they are released with free. A null
// reply stays a null pointer that callers can test.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> own(T* reply)
{
    return Reply<T>(reply, &std::free);
}

// Owns the connection and its window; copying is ruled out because both would be released twice.
class Connection {
public:
    explicit Connection(const QByteArray& display)
        : _c(xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr))
    {
    }
    ~Connection()
    {
        if (_window) xcb_destroy_window(_c, _window);
        xcb_disconnect(_c);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // xcb_connect() reports failure through this error state and not by returning null, so it is
    // asked before anything else is done with the connection.
    bool broken() const { return xcb_connection_has_error(_c) != 0; }
    xcb_connection_t* get() const { return _c; }

    // A window of our own, never mapped, to receive the transfer on.
    bool makeWindow()
    {
        // Selections belong to the whole display, so the first screen will do.
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(_c)).data;
        if (!screen) return false;
        _window = xcb_generate_id(_c);
        // Set at creation, so the window reports property changes from the start; the piecewise
        // transfer is driven by them.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(_c, XCB_COPY_FROM_PARENT, _window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK,
                          &mask);
        return true;
    }
    xcb_window_t window() const { return _window; }

    xcb_atom_t atom(const QByteArray& name) const
    {
        auto reply = own(xcb_intern_atom_reply(
            _c, xcb_intern_atom(_c, 0, static_cast<uint16_t>(name.size()), name.constData()),
            nullptr));
        return reply ? reply->atom : XCB_ATOM_NONE;
    }

    // The next event that `wanted` accepts, or nothing once `until` has passed.
    template <typename Wanted>
    std::optional<Reply<xcb_generic_event_t>> waitFor(Clock::time_point until, Wanted wanted) const
    {
        for (;;) {
            // The queue is emptied before polling, because xcb may have read events from the
            // socket while it waited for a reply, and poll() would not wake for those. Events that
            // `wanted` turns down are freed and lost to later waits.
            while (xcb_generic_event_t* raw = xcb_poll_for_event(_c)) {
                auto event = own(raw);
                if (wanted(event.get())) return event;
            }
            if (broken()) return std::nullopt;
            // Worked out anew each round, so unrelated events or an interrupted poll() do not
            // extend the wait. Less than a full millisecond rounds down to 0 and ends it.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd fd{xcb_get_file_descriptor(_c), POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(left.count()));
        }
    }

private:
    xcb_connection_t* _c;
    xcb_window_t _window = 0;
};

SelectionRead failed(SelectionRead::Outcome outcome, const char* why)
{
    SelectionRead read;
    read.outcome = outcome;
    read.error = QString::fromLatin1(why);
    return read;
}

SelectionRead tooBig()
{
    SelectionRead read;
    read.outcome = SelectionRead::Outcome::tooBig;
    return read;
}
} // namespace

SelectionRead readX11Clipboard(const QByteArray& display, const QByteArray& target, qsizetype limit,
                               std::chrono::milliseconds quietLimit,
                               std::chrono::milliseconds deadline)
{
    using Outcome = SelectionRead::Outcome;
    const Clock::time_point end = Clock::now() + deadline;
    // Each wait gets a fresh quiet limit but never passes the overall end: with 5 s and 30 s, a
    // wait that begins at 28 s stops at 30 s.
    const auto quietUntil = [&] { return std::min(end, Clock::now() + quietLimit); };

    Connection x(display);
    if (x.broken()) return failed(Outcome::failed, "no connection to the X display");
    if (!x.makeWindow()) return failed(Outcome::failed, "the X display has no screen");
    const xcb_atom_t clipboard = x.atom("CLIPBOARD");
    const xcb_atom_t wanted = x.atom(target);
    const xcb_atom_t incremental = x.atom("INCR");
    const xcb_atom_t property = x.atom("QUIB_CLIPBOARD_READ");
    if (!clipboard || !wanted || !incremental || !property)
        return failed(Outcome::failed, "the X display named no atoms");
    xcb_connection_t* c = x.get();
    const xcb_window_t window = x.window();

    xcb_convert_selection(c, window, clipboard, wanted, property, XCB_CURRENT_TIME);
    // Without the flush the request could stay in xcb's buffer while waitFor() polls for its
    // answer.
    xcb_flush(c);
    const auto notified = x.waitFor(quietUntil(), [window](const xcb_generic_event_t* event) {
        return (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY &&
               reinterpret_cast<const xcb_selection_notify_event_t*>(event)->requestor == window;
    });
    if (!notified) return failed(Outcome::failed, "the clipboard's owner did not answer");
    // The server itself answers this way when nobody owns the clipboard, so an empty clipboard
    // ends as refused too.
    if (reinterpret_cast<const xcb_selection_notify_event_t*>(notified->get())->property ==
        XCB_NONE)
        return failed(Outcome::refused, "the clipboard's owner does not offer that form");

    // How much is there, before any of it is read.
    auto head = own(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr));
    if (!head) return failed(Outcome::failed, "the clipboard's answer could not be read");

    // The property's full size in bytes, from what was returned and what remains: a 100-byte
    // property read one word deep gives 4 + 96.
    const auto grownBy = [](const xcb_get_property_reply_t* reply) {
        return static_cast<qsizetype>(xcb_get_property_value_length(reply)) + reply->bytes_after;
    };

    if (head->type != incremental) {
        if (grownBy(head.get()) > limit) return tooBig();
        // Lengths are requested in 4-byte words, rounded up: 10 bytes need (10 + 3) / 4 = 3 words.
        const uint32_t words = (static_cast<uint32_t>(grownBy(head.get())) + 3) / 4;
        auto whole = own(xcb_get_property_reply(
            c, xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, words),
            nullptr));
        if (!whole) return failed(Outcome::failed, "the clipboard's answer could not be read");
        SelectionRead read;
        read.outcome = Outcome::ok;
        read.bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(whole.get())),
                                xcb_get_property_value_length(whole.get()));
        return read;
    }

    // An incremental transfer: the owner names a lower bound on the size, then sends
    // a piece each time the property is deleted, and an empty piece at the end.
    if (xcb_get_property_value_length(head.get()) >= 4 &&
        *static_cast<const uint32_t*>(xcb_get_property_value(head.get())) > limit)
        return tooBig();
    SelectionRead read;
    // Deleting the announcement tells the owner to send the first piece. The property event that
    // the announcement itself caused came before the selection's answer, and the first waitFor()
    // discarded it, so it is not taken for a piece.
    xcb_delete_property(c, window, property);
    xcb_flush(c);
    for (;;) {
        const auto next = x.waitFor(quietUntil(), [window, property](const xcb_generic_event_t* e) {
            if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(e);
            // Our own deletions raise property events as well; only a new value means that a piece
            // has arrived.
            return change->window == window && change->atom == property &&
                   change->state == XCB_PROPERTY_NEW_VALUE;
        });
        if (!next) {
            return failed(Outcome::failed, Clock::now() >= end
                                               ? "the clipboard's transfer took too long"
                                               : "the clipboard's owner stopped sending");
        }
        // At most what is still allowed, and one word more to tell "more" from "all".
        const qsizetype room = limit - read.bytes.size();
        // With a limit of 10 and 4 bytes held, room is 6 and 2 words are asked for. A piece of 6
        // bytes is read to its end, while one of 20 shows 8 + 12 bytes and is refused. With no
        // room left, one word is still requested, which tells the empty end piece from further
        // data.
        const auto words = static_cast<uint32_t>(room / 4 + 1);
        auto piece = own(xcb_get_property_reply(
            c, xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, words),
            nullptr));
        if (!piece) return failed(Outcome::failed, "the clipboard's answer could not be read");
        const int length = xcb_get_property_value_length(piece.get());
        if (length == 0 && piece->bytes_after == 0) break;
        // Checked before appending, so read.bytes never grows past the limit and room does not go
        // negative.
        if (grownBy(piece.get()) > room) return tooBig();
        read.bytes.append(static_cast<const char*>(xcb_get_property_value(piece.get())), length);
        // The property is deleted only when it was read to its end, which asks for the next.
        xcb_flush(c);
    }
    read.outcome = Outcome::ok;
    return read;
}

QList<QByteArray> readX11ClipboardTargets(const QByteArray& display,
                                          std::chrono::milliseconds quietLimit)
{
    // A list of atoms, 4 bytes each; no owner offers thousands of forms.
    constexpr qsizetype mostForms = 1024;
    // The limit is 4096 bytes; a longer list ends as tooBig and gives an empty result. The
    // deadline is twice the quiet limit, 10 s for the default 5 s.
    const SelectionRead targets =
        readX11Clipboard(display, "TARGETS", mostForms * 4, quietLimit, quietLimit * 2);
    if (targets.outcome != SelectionRead::Outcome::ok) return {};
    // Atoms are shared by all clients of the display, so a new connection can name those received
    // on the earlier one.
    Connection x(display);
    if (x.broken()) return {};
    xcb_connection_t* c = x.get();
    // All names are requested before any reply is awaited, so the list costs about one round trip
    // instead of one for each form.
    std::vector<xcb_get_atom_name_cookie_t> asked;
    // An incomplete atom at the end is ignored: 10 bytes give two atoms. The bytes are copied out
    // because the array promises no alignment for a uint32_t.
    for (qsizetype at = 0; at + 4 <= targets.bytes.size(); at += 4) {
        uint32_t atom = 0;
        std::memcpy(&atom, targets.bytes.constData() + at, 4);
        asked.push_back(xcb_get_atom_name(c, atom));
    }
    QList<QByteArray> names;
    for (const xcb_get_atom_name_cookie_t cookie : asked) {
        auto name = own(xcb_get_atom_name_reply(c, cookie, nullptr));
        // An atom the server cannot name is skipped, so the result may be shorter than the owner's
        // list but keeps its order.
        if (name)
            names.append(QByteArray(xcb_get_atom_name_name(name.get()),
                                    xcb_get_atom_name_name_length(name.get())));
    }
    return names;
}
