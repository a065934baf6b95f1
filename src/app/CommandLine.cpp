// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include "lang/Translate.h"

#include <QCommandLineParser>

namespace CommandLine {

namespace {

// Written out rather than generated, so it says what a user needs and stays short; in the
// interface language, like every other text.
QString usage()
{
    return L(QStringLiteral(
        "Cách dùng: quillon [--toggle | --autostart]\n"
        "Ghi chú trong khay hệ thống: một cửa sổ nhỏ với danh sách ghi chú tìm được và trình "
        "soạn thảo bên cạnh.\n"
        "\n"
        "  --toggle      Mở hoặc đóng cửa sổ ghi chú (khởi động Quillon nếu chưa chạy).\n"
        "                Gán lệnh này cho một phím nơi máy không cho phím tắt toàn cục.\n"
        "  --autostart   Khởi động khi đăng nhập: chờ khay hệ thống, không mở gì.\n"
        "  --version     In phiên bản rồi thoát.\n"
        "  -h, --help    In hướng dẫn này rồi thoát.\n"));
}

} // namespace

// Prints nothing and never ends the process itself: the caller gets the text and the exit code in
// the result. The order of the checks settles combined options: a parse error comes before --help,
// --help before --version, and --version before running, so "--version --toggle" only yields the
// version text.
Parsed parse(const QStringList &arguments, const QString &name, const QString &version)
{
    QCommandLineParser parser;
    const QCommandLineOption toggle(QStringLiteral("toggle"));
    const QCommandLineOption autostart(QStringLiteral("autostart"));
    const QCommandLineOption versionOption(QStringLiteral("version"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({toggle, autostart, versionOption, help});
    // QCommandLineParser::parse() only reports a failure, whereas process() would print the
    // message and exit on its own. An unknown option ends here with code 1.
    if (!parser.parse(arguments))
        return {std::nullopt,
                parser.errorText() + u'\n' + L(QStringLiteral("Xem thêm: quillon --help")) + u'\n',
                1};
    if (parser.isSet(help))
        return {std::nullopt, usage(), 0};
    // Trimming before the newline is added keeps an empty name or version from leaving a stray
    // space.
    if (parser.isSet(versionOption))
        return {std::nullopt, (name + u' ' + version).trimmed() + u'\n', 0};
    // The two flags are independent, and both may be true; with neither given, Options is still
    // set, which means a plain start.
    return {Options{parser.isSet(toggle), parser.isSet(autostart)}, {}, 0};
}

} // namespace CommandLine
