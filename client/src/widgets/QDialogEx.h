/*
 * Declares the kit's frameless dialog. Frame pieces and layouts are raw pointers, null until
 * CreateCtrl and CreateLayout create them once. m_ptPress and m_bMove carry a title drag from
 * press through move to release.
 */
#pragma once
#include <QDialog>
#include <QPoint>
#include <QRect>

class QLabel;
class QWidget;
class QHBoxLayout;
class QVBoxLayout;
class QImageButton;
class QPushButtonEx;
class QPushButtonExColor;
class QKeyEvent;
class QMouseEvent;

// Frameless dialog with the kit's image title bar, white content area and one of three bottom edges
// (0 thin line, 1 dark image band, 2 light image band).
class QDialogEx : public QDialog
{
    Q_OBJECT
public:
    // Types outside 0 to 2 fall back to 0; the parent is attached after the base dialog is
    // constructed.
    QDialogEx(int type, QWidget* parent);

    // Takes a non-const reference because the title is prefixed with a space in place.
    void SetTitleText(QString& title);
    void SetLayoutEx(QLayout* layout);
    int exec(bool applicationModal);
    using QDialog::exec;
    QPushButtonExColor* GetOKBtn();
    QHBoxLayout* GetBtnLayout();
    QWidget* GetBottomWidget();
    const QRect& geometryEx() const;
    WId winIdEx() const;
    void SetMoveable(bool bMove);
    void SetChangeTitleColor(bool bChange);
    void SetActivateDialg();
    void SetDeactivateDilog();
    void RefreshWidgetInfo();
    bool IsUbuntuSystem();

    void InitWidget();
    bool CreateCtrl();
    bool CreateLayout();
    bool ConnectSlot();

signals:
    void SigMoveDialog(QPoint qPos);

public slots:
    void OnClickedClose();
    void OnPressedClose(int iButtonIndex);
    void OnBtnCancel();
    void keyPressEvent(QKeyEvent* pEvent) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;

private:
    QPoint m_ptPress;
    // Armed by a press in the title area; a release, a close-button press or a press in the
    // close-button square clears it.
    bool m_bMove = false;
    int m_nBottomType = 0;
    // Defaults to true, so activation re-applies the frame style sheets unless a caller turns this
    // off.
    bool m_bChangeTitleColor = true;

    QLabel* m_pTitleLeft = nullptr;
    QLabel* m_pTitleMid = nullptr;
    QLabel* m_pTitleRight = nullptr;
    QWidget* m_pContentLeft = nullptr;
    QWidget* m_pContentMid = nullptr;
    QWidget* m_pContentRight = nullptr;
    QWidget* m_pBottomLeft = nullptr;
    QWidget* m_pBottomMid = nullptr;
    QWidget* m_pBottomRight = nullptr;
    QWidget* m_pBottomLine = nullptr;
    QImageButton* m_pBtnClose = nullptr;
    QPushButtonExColor* m_pBtnOK = nullptr;
    QPushButtonEx* m_pBtnCancel = nullptr;
    QLabel* m_pTitleText = nullptr;

    QHBoxLayout* m_pOkCancelLayout = nullptr;
    QHBoxLayout* m_pTitleLayout = nullptr;
    QHBoxLayout* m_pTitleRow = nullptr;
    QHBoxLayout* m_pContentRow = nullptr;
    QHBoxLayout* m_pBottomRow = nullptr;
    QVBoxLayout* m_pMainLayout = nullptr;

    // Read once at construction to choose the close button's side.
    bool m_bUbuntu = false;
};
