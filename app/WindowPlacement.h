// Where a window opened from the main window goes, so that it lies wholly on the screen.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

// The client rectangle for a window that wants `client`: its frame (the client grown by the window
// manager's `frame` margins) moved into `available`, and first shrunk to fit it as far as the window's
// `minimum` size allows. A window larger than the screen even at its minimum keeps its top-left corner
// on the screen.
QRect placedOnScreen(QRect client, QMargins frame, QRect available, QSize minimum);

// `size` centred over `over`.
QRect centredOver(QSize size, QRect over);
