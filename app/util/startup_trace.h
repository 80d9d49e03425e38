#pragma once

#include <QString>

class QQuickWindow;

// Opt-in start-up timing. With QUIB_TRACE=<file> set, each event appends one line
// "<event> <ms since process start>" to that file; without it every call is a cheap
// no-op. The start is QUIB_TRACE_T0 (CLOCK_REALTIME in ns, taken by whoever launched
// us, the finest mark available) or else the kernel's record of the process start.
namespace StartupTrace {

// Whether QUIB_TRACE is set.
bool enabled();

// Records `event` once per process; later calls with the same name are ignored, so
// a hook on a path taken many times costs one line.
void mark(const QString& event);

// Records "first-frame" when `window` first swaps its buffers.
void watchWindow(QQuickWindow* window);

// Records `event` when `window` next swaps its buffers: the first frame that can
// show a change made now. Nothing when the event was recorded already.
void markNextFrame(QQuickWindow* window, const QString& event);

// Records, every time `window` is shown, "shown-frame" at its first swap after the
// show (taken on the thread that swaps), and "hidden" when it is hidden: what a
// click that drops the window down costs, click after click. Unlike mark(), these
// repeat.
void watchShows(QQuickWindow* window);

// Records `event` every time it is called, for acts that repeat (a picture shown,
// the clipboard set, a message): what the bench times a user's act by.
void event(const QString& event);

// With QUIB_TRACE_FRAMES set as well, records "frame" at every swap of `window`: the
// moment a change made before it is on screen.
void watchFrames(QQuickWindow* window);

// With QUIB_TRACE_TIMELINE set as well, records the window's events (show, expose,
// resize, focus …) and the steps of each of its frames (sync, render, swap), each as
// "tl-<step>", every time: where a click's time goes (tools/bench/click_timeline.py).
void watchTimeline(QQuickWindow* window);

// With QUIB_TRACE_TIMELINE set, records "tl-<name>" every time: a step of the
// program's own on that timeline. Nothing otherwise.
void step(const QString& name);

// Milliseconds since the process started, by the same clock as the lines.
double sinceStartMs();

} // namespace StartupTrace
