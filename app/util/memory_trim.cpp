#include "util/memory_trim.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace MemoryTrim {

namespace {

std::atomic<int> trims{0};

void trimNow()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    ++trims;
}

} // namespace

void soon()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) return;
    // One timer for the whole program, gone with the application.
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(application);
        timer->setSingleShot(true);
        timer->setInterval(quiet);
        QObject::connect(timer, &QTimer::timeout, timer,
                         [] { QThreadPool::globalInstance()->start(trimNow); });
    }
    timer->start();
}

void largeBlocksApart()
{
#if defined(__GLIBC__)
    // The library's own initial bound; setting it is what stops it from moving.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // Setting it also stops the bound on the free top of a heap from moving, which
    // then stays at 128 KiB: each frame's drawing (Mesa's software rasteriser bins
    // a frame into 64 KiB blocks, 1.3 MB for the drop-down window) was handed back
    // block by block when the frame ended and faulted in again by the next, with a
    // TLB flush on every CPU for each block. Once grown, the library would have
    // kept twice its largest freed block; this keeps that much room for a frame.
    // The trims after a burst (soon()) still hand back what is free.
    mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
#endif
}

int count()
{
    return trims.load();
}

} // namespace MemoryTrim
