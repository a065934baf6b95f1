// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "lang/Lang.h"
#include "lang/SystemErrorText.h"
#include "updater/NetworkErrorText.h"

#include <QCoreApplication>
#include <QTest>

#include <cerrno>
#include <cstring>

namespace {

// Checks how a system error code or a network error is worded for the user in Vietnamese and in
// English. Each row carries one error and both expected texts, and reasons() asks for the text
// twice, switching the shared Lang between the two calls. Rows with a known error expect a
// translated phrase, while the last row of each kind expects the original words unchanged. The
// language lives in Lang::shared() and outlasts a row, which is why cleanup() sets it back.
const QString clientText = QStringLiteral("words of the network client");

} // namespace

// The system's and the network client's reasons inside our messages: the ones a user meets are
// said in the interface language, the rest as the system says them.
class ErrorTextsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each row, even when a failed QTEST has left reasons() early, so English does not
    // stay set in the shared Lang.
    void cleanup() { Lang::shared().setChoice(AppLanguage::Vi); }

    void reasons_data()
    {
        // Errno codes are positive, which leaves 0 free to mark a network row.
        QTest::addColumn<int>("errnoCode"); // 0: a network error instead
        QTest::addColumn<int>("networkError");
        QTest::addColumn<QString>("vi");
        QTest::addColumn<QString>("en");

        // The 0 put in networkError is a filler: with a nonzero errnoCode, reasons() does not read
        // that column.
        const auto sys = [](const char *name, int code, const char *vi, const char *en) {
            QTest::newRow(name) << code << 0 << QString::fromUtf8(vi) << QString::fromUtf8(en);
        };
        // The 0 in errnoCode sends reasons() to networkErrorText(). The enum travels as a plain
        // int and is cast back there.
        const auto net =
            [](const char *name, QNetworkReply::NetworkError code, const char *vi, const char *en) {
            QTest::newRow(name) << 0 << int(code) << QString::fromUtf8(vi) << QString::fromUtf8(en);
        };
        sys("no space", ENOSPC, "ổ đĩa đã hết chỗ trống", "no space is left on the disk");
        sys("quota", EDQUOT, "đã dùng hết dung lượng được cấp trên ổ đĩa",
            "the disk quota is used up");
        sys("permission", EACCES, "không có quyền truy cập", "permission denied");
        // EPERM shares its words with EACCES in both languages.
        sys("not permitted", EPERM, "không có quyền truy cập", "permission denied");
        sys("read-only", EROFS, "ổ đĩa chỉ cho phép đọc", "the disk is read-only");
        sys("not a directory", ENOTDIR, "một phần của đường dẫn không phải thư mục",
            "part of the path is not a folder");
        sys("refused", ECONNREFUSED, "máy chủ từ chối kết nối",
            "the server refused the connection");
        sys("timed out", ETIMEDOUT, "hết thời gian chờ kết nối", "the connection timed out");
        // The wording of strerror() differs between systems, so the expected text is fetched at
        // run time. Both columns hold it, as it must not change with the language.
        const QString other = QString::fromLocal8Bit(std::strerror(EXDEV));
        QTest::newRow("other: the system's words") << EXDEV << 0 << other << other;

        // Same words as the ECONNREFUSED row, so a refused connection reads alike whichever layer
        // reports it.
        net("refused", QNetworkReply::ConnectionRefusedError, "máy chủ từ chối kết nối",
            "the server refused the connection");
        net("timed out", QNetworkReply::TimeoutError, "hết thời gian chờ kết nối",
            "the connection timed out");
        net("host not found", QNetworkReply::HostNotFoundError, "không tìm thấy máy chủ",
            "the server was not found");
        net("closed", QNetworkReply::RemoteHostClosedError, "máy chủ đã đóng kết nối",
            "the server closed the connection");
        net("TLS", QNetworkReply::SslHandshakeFailedError,
            "không lập được kết nối bảo mật (TLS) với máy chủ",
            "no secure (TLS) connection to the server could be made");
        net("offline", QNetworkReply::TemporaryNetworkFailureError, "không có kết nối mạng",
            "there is no network connection");
        net("proxy", QNetworkReply::ProxyConnectionRefusedError,
            "không kết nối được qua máy chủ proxy", "could not connect through the proxy server");
        // An error without a phrase of its own must return the text passed as the second argument,
        // in both languages.
        QTest::newRow("other network error: the client's words")
            << 0 << int(QNetworkReply::ProtocolUnknownError) << clientText << clientText;
    }

    void reasons()
    {
        QFETCH(int, errnoCode);
        QFETCH(int, networkError);
        // A lambda rather than a stored string, because the text has to be made again after each
        // change of language.
        const auto text = [&] {
            return errnoCode
                       ? systemErrorText(errnoCode)
                       : networkErrorText(QNetworkReply::NetworkError(networkError), clientText);
        };
        Lang::shared().setChoice(AppLanguage::Vi);
        QTEST(text(), "vi");
        Lang::shared().setChoice(AppLanguage::En);
        QTEST(text(), "en");
    }
};

QUILLON_TEST_MAIN_WITH(QCoreApplication, ErrorTextsTest)
#include "ErrorTextsTest.moc"
