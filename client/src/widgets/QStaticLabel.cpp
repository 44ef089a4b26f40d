/*
 * Builds a label with the kit's grey 13-pixel text. Both constructors apply the same style sheet
 * and then pass the label to QKitStyle::PlainLabel, so either constructor gives the same look.
 */
#include "QStaticLabel.h"

#include "QKitStyle.h"

static const char* const kStaticLabelSheet = "QLabel{color:#666666;font-size:13px;font-family:Segoe UI;}";

QStaticLabel::QStaticLabel(QWidget* parent, Qt::WindowFlags flags) : QLabel(parent, flags)
{
    setStyleSheet(QLatin1String(kStaticLabelSheet));
    QKitStyle::PlainLabel(this);
}

QStaticLabel::QStaticLabel(const QString& text, QWidget* parent, Qt::WindowFlags flags) : QLabel(text, parent, flags)
{
    setStyleSheet(QLatin1String(kStaticLabelSheet));
    QKitStyle::PlainLabel(this);
}
