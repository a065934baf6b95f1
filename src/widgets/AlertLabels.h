// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QMessageBox;

// Prepares the texts of an alert once they are set: every label shows plain text (alerts carry
// note titles, file names and texts from the network, never markup), and the informative text
// gets a column wide enough to read: a message of a line or two keeps to one or two lines
// instead of wrapping into a narrow column under a short title.
void fitAlertLabels(QMessageBox &box);
