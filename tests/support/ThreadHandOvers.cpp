// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into the test programs of the ThreadSanitizer build only (QUILLON_SANITIZE=thread).
// Qt is not built with ThreadSanitizer, so the order that its locks give to the two hand-overs
// our worker threads rely on is unseen, and every access on either side would look like a race:
//  - QThreadPool::start(function): what the starting thread wrote before is seen by the
//    function, and what the function wrote is seen after waitForDone();
//  - QMetaObject::invokeMethod(…, Qt::QueuedConnection): what the posting thread wrote before is
//    seen by the call on the receiver's thread (every call is wrapped: a direct one simply
//    takes its own order).
// These definitions take the place of Qt's own for the calls our code makes (the program's
// symbols come first), tell the runtime about that order, and hand on to Qt's.
#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <sanitizer/tsan_interface.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>

namespace {

template <typename Function> Function qtOwn(const char *symbol)
{
    void *found = dlsym(RTLD_NEXT, symbol);
    if (!found) {
        std::fprintf(stderr, "ThreadHandOvers: %s not found in Qt\n", symbol);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

// The slot object of a queued call, wrapped so that the call first takes the order released
// when it was posted.
class OrderedSlot : public QtPrivate::QSlotObjectBase {
public:
    explicit OrderedSlot(QtPrivate::QSlotObjectBase *inner)
        : QSlotObjectBase(&impl)
        , m_inner(inner)
    {
        __tsan_release(this);
    }

private:
    static void impl(int which, QSlotObjectBase *self, QObject *receiver, void **args, bool *ret)
    {
        auto *slot = static_cast<OrderedSlot *>(self);
        switch (which) {
        case Destroy:
            slot->m_inner->destroyIfLastRef();
            delete slot;
            break;
        case Call:
            __tsan_acquire(slot);
            slot->m_inner->call(receiver, args);
            break;
        default:
            if (ret)
                *ret = false;
            break;
        }
    }

    QtPrivate::QSlotObjectBase *m_inner;
};

// What the pool's lock orders: every start before every run that begins after it. The order is
// kept at a fixed address, as the function's own captures may be read only once it is taken.
char poolStarts;
// Every run has ended once the application object is gone: its destructor waits for the global
// pool, from inside Qt, before the program's statics go.
char runsEnded;

void orderExitAfterRuns()
{
    static std::once_flag connected;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    std::call_once(connected, [app] {
        QObject::connect(app, &QObject::destroyed, [] { __tsan_acquire(&runsEnded); });
    });
}

} // namespace

// The by-value std::function is passed by address (Itanium C++ ABI); the caller destroys it.
void QThreadPool::start(std::function<void()> functionToRun, int priority)
{
    using Start = void (*)(QThreadPool *, std::function<void()> *, int);
    static const Start own = qtOwn<Start>("_ZN11QThreadPool5startESt8functionIFvvEEi");
    orderExitAfterRuns();
    std::function<void()> ordered = [this, run = std::move(functionToRun)]() mutable {
        __tsan_acquire(&poolStarts);
        {
            const std::function<void()> running = std::move(run); // its captures end here
            running();
        }
        __tsan_release(this);
        __tsan_release(&runsEnded);
    };
    __tsan_release(&poolStarts); // after the last write the run may read
    own(this, &ordered, priority);
}

bool QThreadPool::waitForDone(int msecs)
{
    using Wait = bool (*)(QThreadPool *, int);
    static const Wait own = qtOwn<Wait>("_ZN11QThreadPool11waitForDoneEi");
    const bool done = own(this, msecs);
    __tsan_acquire(this);
    return done;
}

bool QMetaObject::invokeMethodImpl(QObject *object, QtPrivate::QSlotObjectBase *slot,
                                   Qt::ConnectionType type, void *ret)
{
    using Invoke = bool (*)(QObject *, QtPrivate::QSlotObjectBase *, Qt::ConnectionType, void *);
    static const Invoke own = qtOwn<Invoke>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    return own(object, new OrderedSlot(slot), type, ret);
}
