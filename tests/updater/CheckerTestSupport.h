// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "updater/UpdateChecker.h"

#include <QtTest>

// Shared by the checker tests: the usual feed of "quillon", the texts a check reports, and a
// helper that runs one check to its end.
namespace {

const QByteArray defaultFeed = R"({"apps": [
  {"id": "other", "versions": [{"version": "9.0", "build": 900}]},
  {"id": "Quillon", "versions": [{"version": "8.0", "build": 800}]},
  {"id": "quillon", "versions": [
    {"version": "2.0", "build": 10, "notes": ["Bản cũ"]},
    {"version": "3.0", "build": 30, "notes": ["Sửa lỗi", "Nhanh hơn"], "notes_en": ["Fixes", "Faster"]},
    {"version": "2.5", "build": 25}
  ]}
]})";

const Available newest{
    QStringLiteral("3.0"), 30, {QStringLiteral("Sửa lỗi"), QStringLiteral("Nhanh hơn")}};

const QString noAddress = QStringLiteral("Chưa cấu hình địa chỉ kiểm tra cập nhật.");
const QString failed = QStringLiteral("Không kiểm tra được cập nhật: ");
const QString untrusted =
    QStringLiteral("Thông tin cập nhật không có chữ ký hợp lệ nên bị bỏ qua.");
const QString noEntry = QStringLiteral("Không tìm thấy thông tin phiên bản.");
const QString current = QStringLiteral("Bạn đang dùng bản mới nhất (1.4).");

// Runs one check to its end.
bool runCheck(UpdateChecker &checker, bool manual)
{
    QSignalSpy finished(&checker, &UpdateChecker::checkFinished);
    int calls = 0;
    checker.check(manual, [&calls] { ++calls; });
    if (calls != 0)
        return false; // must not finish before returning
    if (!QTest::qWaitFor([&calls] { return calls > 0; }, 20000))
        return false;
    return calls == 1 && finished.count() == 1;
}

} // namespace
