/*
 * Applies the kit's shared scroll bar style sheet to the area when it is constructed.
 */
#include "QScrollAreaEx.h"
#include "QKitStyle.h"

QScrollAreaEx::QScrollAreaEx(QWidget* parent) : QScrollArea(parent)
{
    setStyleSheet(QKitStyle::ScrollBarRules());
}
