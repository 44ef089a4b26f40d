#pragma once
#include <QLabel>

// A one-line plain text that may be wider than its room: it shows as much as fits, ending in
// "…", and then carries the whole text as its tool tip. It asks layouts for the whole text's
// width but can be made narrower.
class QElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit QElidedLabel(QWidget* parent = nullptr);

    void SetFullText(const QString& text);
    const QString& FullText() const { return m_strFull; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;

private:
    void Elide();

    QString m_strFull;
};
