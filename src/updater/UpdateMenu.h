// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QMenu;
class UpdateChecker;

// The update items of the status menu and the check that the user starts from there.
namespace UpdateMenu {

// Appends, at the current end of `menu`, "Đã có … Bấm để tải về." while a build is available and
// then "Kiểm tra cập nhật…" when the build has a feed address. The state is read once, now.
void addItems(QMenu *menu, UpdateChecker &checker);

// The "Kiểm tra cập nhật…" action: a manual check, then its result as a modal alert, then the
// checker's message cleared. Returns at once.
void checkNow(UpdateChecker &checker);

} // namespace UpdateMenu
