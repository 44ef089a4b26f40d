/*
 * Declares a QLabel whose two constructors mirror QLabel's and give it the kit's grey label look.
 */
#pragma once
#include <QLabel>

class QStaticLabel : public QLabel
{
    Q_OBJECT
public:
    explicit QStaticLabel(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    QStaticLabel(const QString& text, QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
};
