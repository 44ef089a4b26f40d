#pragma once
#include <QWidget>

class QLineEditEx;
class QImageButton;
class QHBoxLayout;

// Folder path edit with a browse button that opens the system's folder dialog.
class QFolderSelectWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QFolderSelectWidget(QWidget* parent = nullptr);

    QString text();
    void setText(QString text);
    QLineEditEx* Edit() const { return m_pEdit; }
    QImageButton* BrowseButton() const { return m_pBtn; }

public slots:
    void OnBtnSelectFolder();

private:
    QLineEditEx* m_pEdit = nullptr;
    QImageButton* m_pBtn = nullptr;
    QHBoxLayout* m_pLayout = nullptr;
};
