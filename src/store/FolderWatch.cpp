// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/FolderWatch.h"

#include "store/Log.h"
#include "store/NoteStore.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <linux/magic.h>
#include <string_view>
#include <sys/inotify.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <utility>

namespace {

// Quiet time that ends a burst (a sync client writing many files, a save's rename)...
constexpr int settleMs = 100;
// ...but a steady stream is still shown at least this often.
constexpr int longestBurstMs = 1000;
// A refresh held back by a pending save is tried again after this; longer than the save delay.
constexpr int afterSaveMs = 500;

// Changes of the notes inside the folder, and the folder itself going away. A file written in
// place is seen when its writer closes it, so a half-written note is not read.
constexpr uint32_t folderEvents = IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE |
                                  IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                  IN_ONLYDIR;
// Entries appearing or going in the folder above, and that folder itself going away.
constexpr uint32_t anchorEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                  IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t selfGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;
// Beyond this many names in one burst (a sync client bringing a whole folder) one scan is cheaper.
constexpr size_t mostNames = 2000;

int addWatch(int fd, const QString &path, uint32_t mask)
{
    return inotify_add_watch(fd, QFile::encodeName(path).constData(), mask);
}

FolderWatch::LocalCheck &localCheck()
{
    static FolderWatch::LocalCheck check = &FolderWatch::isLocalFileSystem;
    return check;
}

} // namespace

bool FolderWatch::isLocalFileSystem(const QString &folder)
{
    struct statfs info {};
    if (::statfs(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    // Other machines' writes reach these without any event here.
    switch (static_cast<unsigned long>(info.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x65735546UL: // FUSE (sshfs, rclone, gvfs …)
    case 0x00C36400UL: // Ceph
    case AFS_SUPER_MAGIC:
    case CODA_SUPER_MAGIC:
    case V9FS_MAGIC:
    case 0x47504653UL: // GPFS
    case 0x0BD00BD0UL: // Lustre
        return false;
    default:
        return true;
    }
}

void FolderWatch::setLocalCheck(LocalCheck check)
{
    localCheck() = check ? std::move(check) : LocalCheck(&FolderWatch::isLocalFileSystem);
}

FolderWatch::FolderWatch(NoteStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    m_settle.setSingleShot(true);
    connect(&m_settle, &QTimer::timeout, this, &FolderWatch::settle);
    // Idle costs nothing: the kernel queues the events and the notifier wakes the loop.
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        // No watch: the folder is still read at every opening.
        qCWarning(lcStore) << "cannot watch the notes folder:" << std::strerror(errno);
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FolderWatch::readEvents);
    connect(&m_store, &NoteStore::notesChanged, this, &FolderWatch::followStoreFolder);
    rewatch();
}

FolderWatch::~FolderWatch()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void FolderWatch::unwatch()
{
    if (m_folderWatch >= 0)
        inotify_rm_watch(m_fd, m_folderWatch);
    if (m_anchorWatch >= 0)
        inotify_rm_watch(m_fd, m_anchorWatch);
    m_folderWatch = -1;
    m_anchorWatch = -1;
    m_anchorChild.clear();
}

void FolderWatch::rewatch()
{
    unwatch();
    m_folder = m_store.folder();
    m_scansAtWatch = m_store.scanCount();
    m_names.clear();
    m_folderWatch = addWatch(m_fd, m_folder, folderEvents);
    m_local = m_folderWatch >= 0 && localCheck()(m_folder);
    // A folder that does not exist (yet) is normal: the folder above is watched for it.
    if (m_folderWatch < 0 && errno != ENOENT && errno != ENOTDIR)
        qCWarning(lcStore) << "cannot watch" << m_folder << ":" << std::strerror(errno);
    // The nearest folder above that exists: when the name leading down from it appears, is
    // replaced or goes, the watch is set up again one level further.
    QString below = m_folder;
    while (true) {
        const QFileInfo info(below);
        const QString above = info.path();
        if (above == below)
            break;
        m_anchorWatch = addWatch(m_fd, above, anchorEvents);
        if (m_anchorWatch >= 0) {
            m_anchorChild = info.fileName();
            break;
        }
        below = above;
    }
}

void FolderWatch::followStoreFolder()
{
    // The store moved its notes to another folder.
    if (m_store.folder() != m_folder)
        rewatch();
}

void FolderWatch::readEvents()
{
    alignas(inotify_event) char buffer[8192];
    bool noteChanged = false;
    bool pathChanged = false;
    while (true) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length < 0 && errno != EAGAIN && errno != EINTR)
            qCWarning(lcStore) << "cannot read folder changes:" << std::strerror(errno);
        if (length <= 0)
            break; // EAGAIN: all read
        for (ssize_t at = 0; at < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            take(*event, noteChanged, pathChanged);
        }
    }
    if (pathChanged)
        rewatch();
    if (noteChanged || pathChanged)
        changed();
}

void FolderWatch::take(const inotify_event &event, bool &noteChanged, bool &pathChanged)
{
    // Hidden entries and other extensions (a sync client's temporary files, the save's own
    // temporary file) do not change the notes.
    const std::string_view name = event.len ? event.name : "";
    if (event.mask & IN_Q_OVERFLOW) {
        noteChanged = true;
        lostNames(); // events were lost: look at everything
    } else if (event.wd == m_folderWatch) {
        if (event.mask & selfGone) {
            pathChanged = true;
        } else if (FolderScan::namesANote(name)) {
            noteChanged = true;
            if (knowsEveryName())
                m_names.emplace(name);
            if (m_names.size() > mostNames)
                lostNames();
        }
    } else if (event.wd == m_anchorWatch) {
        if ((event.mask & selfGone) || QFile::decodeName(name.data()) == m_anchorChild)
            pathChanged = true;
    }
}

void FolderWatch::lostNames()
{
    m_scansAtWatch = m_store.scanCount();
    m_names.clear();
}

void FolderWatch::changed()
{
    m_waiting = true;
    m_retried = false;
    if (!m_settle.isActive()) {
        m_burst.start();
        m_settle.start(settleMs);
    } else if (m_burst.elapsed() < longestBurstMs) {
        m_settle.start(settleMs);
    }
}

void FolderWatch::settle()
{
    if (!m_waiting)
        return;
    if (m_store.hasUnsavedText()) {
        // The store keeps unsaved text over a refresh (the save decides about conflicts). Try
        // again once a pending save is due.
        if (m_store.pendingCount() > 0) {
            m_settle.start(afterSaveMs);
            return;
        }
        // Text whose save failed: the change may be the folder coming back (a drive mounted, a
        // folder moved back, an obstacle gone), so the saves are tried again at once, once per
        // change seen; the refresh follows when they are done.
        if (!m_retried) {
            m_retried = true;
            if (m_store.retryFailedSaves())
                m_settle.start(afterSaveMs);
        }
        return;
    }
    m_waiting = false;
    const std::set<std::string> names = std::exchange(m_names, {});
    if (knowsEveryName())
        m_store.refreshNames(names);
    else
        m_store.refreshFromDisk(NoteStore::Reload::IfChanged);
    emit refreshed();
}

bool FolderWatch::knowsEveryName() const
{
    return m_folderWatch >= 0 && m_local && m_store.scanCount() > m_scansAtWatch &&
           !m_store.lastScanSawLinks() && m_store.folder() == m_folder;
}

std::optional<std::set<std::string>> FolderWatch::takeNames()
{
    if (m_fd >= 0)
        readEvents();
    m_settle.stop();
    m_waiting = false;
    std::set<std::string> names = std::exchange(m_names, {});
    if (!knowsEveryName())
        return std::nullopt;
    return names;
}

bool FolderWatch::vouchesForFolder() const
{
    return !m_waiting && knowsEveryName();
}

void FolderWatch::refreshBeforeOpening()
{
    if (m_fd >= 0)
        readEvents(); // what the kernel has queued and the event loop not yet delivered
    if (vouchesForFolder()) {
        m_store.refreshUnchangedFolder();
        return;
    }
    const quint64 before = m_store.scanCount();
    m_store.refreshFromDisk();
    if (m_store.scanCount() != before && m_waiting) {
        // That scan took every change seen so far.
        m_waiting = false;
        m_settle.stop();
        m_names.clear();
    }
}
