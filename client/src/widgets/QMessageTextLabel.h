#pragma once
#include <QLabel>

class QTextLayout;

// A message's text, shown whole: plain text wrapped at word boundaries and, where a word (a long
// path) is wider than the line, wherever it must break. It prefers one line per paragraph, so a
// box that fits itself to it grows wide before it grows tall.
class QMessageTextLabel : public QLabel
{
    Q_OBJECT
public:
    explicit QMessageTextLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    // Lays the text out in lines of the given width; returns the height and the widest line.
    qreal LayOut(QTextLayout& layout, qreal width, qreal* widest = nullptr) const;
    int Margins() const;
};
