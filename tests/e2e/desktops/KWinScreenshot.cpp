// SPDX-License-Identifier: GPL-3.0-or-later
// A picture of KWin's whole workspace through its ScreenShot2 D-Bus interface (which answers any
// caller when KWin runs with KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1), saved as a PNG.
//   quillon_kwin_screenshot OUT.png
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QImage>
#include <QTextStream>

#include <unistd.h>

namespace {

int fail(const QString &why)
{
    QTextStream(stderr) << why << '\n';
    return 1;
}

// Asks for the picture into `writeEnd`. KWin writes the pixels after it answers; the pipe ends
// once KWin closes its copy, so none is left open here (the message holds one of its own).
QDBusMessage capture(int writeEnd)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.KWin.ScreenShot2"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
        QStringLiteral("org.kde.KWin.ScreenShot2"), QStringLiteral("CaptureWorkspace"));
    call << QVariantMap{} << QVariant::fromValue(QDBusUnixFileDescriptor(writeEnd));
    ::close(writeEnd);
    return QDBusConnection::sessionBus().call(call);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return fail(QStringLiteral("usage: quillon_kwin_screenshot OUT.png"));
    int fds[2];
    if (::pipe(fds) != 0)
        return fail(QStringLiteral("no pipe"));
    const QDBusMessage reply = capture(fds[1]);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        ::close(fds[0]);
        return fail(QStringLiteral("KWin refused: ") + reply.errorMessage());
    }
    const QVariantMap results = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    QFile pipe;
    if (!pipe.open(fds[0], QIODevice::ReadOnly, QFile::AutoCloseHandle))
        return fail(QStringLiteral("cannot read the pipe"));
    const QByteArray pixels = pipe.readAll();
    const int width = results.value(QStringLiteral("width")).toInt();
    const int height = results.value(QStringLiteral("height")).toInt();
    const int stride = results.value(QStringLiteral("stride")).toInt();
    const auto format = QImage::Format(results.value(QStringLiteral("format")).toUInt());
    if (width <= 0 || height <= 0 || pixels.size() < qsizetype(stride) * height)
        return fail(QStringLiteral("short picture: %1 bytes").arg(pixels.size()));
    const QImage image(reinterpret_cast<const uchar *>(pixels.constData()), width, height, stride,
                       format);
    return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0
                                                              : fail(QStringLiteral("cannot save"));
}
