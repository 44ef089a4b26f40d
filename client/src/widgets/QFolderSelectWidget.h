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
    // The most room the field asks for to show a path whole, where its window has a fixed size;
    // 0 (the default) for half the screen.
    void SetWidestField(int nWidth);
    QLineEditEx* Edit() const { return m_pEdit; }
    QImageButton* BrowseButton() const { return m_pBtn; }

public slots:
    void OnBtnSelectFolder();

private:
    // The field asks for the room to show its path whole, up to the most it may ask for.
    void AskForRoom();

    QLineEditEx* m_pEdit = nullptr;
    QImageButton* m_pBtn = nullptr;
    QHBoxLayout* m_pLayout = nullptr;
    int m_nWidestField = 0;
};
