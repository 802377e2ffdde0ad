/*
 * Makes each item row 20 pixels taller than the base delegate's height.
 */
#include "app/ComboBoxDelegate.h"

QSize ComboBoxDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QItemDelegate::sizeHint(option, index);
    size.rheight() += 20;
    return size;
}
