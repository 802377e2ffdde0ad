/*
 * Placement arithmetic on plain rectangles, with no widgets involved.
 */
#include "app/WindowPlacement.h"

#include <algorithm>

QRect placedOnScreen(QRect client, QMargins frame, QRect available, QSize minimum) {
    const QRect room = available.marginsRemoved(frame); // where the client may lie
    const QSize size = client.size().boundedTo(room.size()).expandedTo(minimum);
    // right() is left()+width()-1, hence the +1. With room 0..1919, width 800 and a wanted x of
    // 1500: min(1500, 1120) gives 1120, and max then keeps x at 0 or more.
    const int x = std::max(room.left(), std::min(client.left(), room.right() + 1 - size.width()));
    const int y = std::max(room.top(), std::min(client.top(), room.bottom() + 1 - size.height()));
    return {QPoint(x, y), size};
}

QRect centredOver(QSize size, QRect over) {
    QRect placed(QPoint(), size);
    placed.moveCenter(over.center());
    return placed;
}
