// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/SystemErrorText.h"

#include "lang/Translate.h"

#include <cerrno>
#include <cstring>

namespace {

// Lower-case: each follows "…: " in a message.
QString knownReason(int code)
{
    // Each literal is the lookup key of its translation, so changing its wording here means
    // changing the key in the strings tables as well. Codes that mean the same to a user share one
    // text.
    switch (code) {
    case ENOSPC:
        return L(QStringLiteral("ổ đĩa đã hết chỗ trống"));
    case EDQUOT:
        return L(QStringLiteral("đã dùng hết dung lượng được cấp trên ổ đĩa"));
    case EACCES:
    case EPERM:
        return L(QStringLiteral("không có quyền truy cập"));
    case EROFS:
        return L(QStringLiteral("ổ đĩa chỉ cho phép đọc"));
    case ENOTDIR:
        return L(QStringLiteral("một phần của đường dẫn không phải thư mục"));
    case EISDIR:
        return L(QStringLiteral("đường dẫn là một thư mục"));
    case ENOENT:
        return L(QStringLiteral("không có file hay thư mục này"));
    case EEXIST:
        return L(QStringLiteral("file đã có"));
    case EIO:
        return L(QStringLiteral("lỗi đọc ghi của thiết bị"));
    case ENAMETOOLONG:
        return L(QStringLiteral("tên file quá dài"));
    case ECONNREFUSED:
        return L(QStringLiteral("máy chủ từ chối kết nối"));
    case ETIMEDOUT:
        return L(QStringLiteral("hết thời gian chờ kết nối"));
    case EHOSTUNREACH:
    case ENETUNREACH:
        return L(QStringLiteral("không có đường mạng đến máy chủ"));
    default:
        // The empty text tells systemErrorText() that there is no wording of our own for this
        // code.
        return {};
    }
}

} // namespace

QString systemErrorText(int code)
{
    const QString known = knownReason(code);
    // strerror() answers in the encoding of the C locale, hence fromLocal8Bit(). An empty
    // translation takes this way as well.
    return known.isEmpty() ? QString::fromLocal8Bit(std::strerror(code)) : known;
}
