/*
 * Builds a frameless dialog from three rows of pieces: an image title bar, a white content area
 * between coloured side edges, and a bottom band in one of three looks. Construction runs
 * CreateCtrl, CreateLayout and ConnectSlot in that order, because the layouts need the widgets and
 * the connections need the buttons. Each step skips any piece that already exists. Callers place
 * their content with SetLayoutEx. Pressing in the title area and moving drags the window, Escape
 * is swallowed, and a language change retranslates the OK and Cancel texts.
 */
#include "QDialogEx.h"
#include "QImageButton.h"
#include "QKitStyle.h"
#include "QKitSystem.h"
#include "QPushButtonEx.h"
#include "QPushButtonExColor.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

namespace
{
const int kTitleHeight = 34;
const int kTitleEdgeWidth = 6;
const int kCloseSize = 28;

}

QDialogEx::QDialogEx(int type, QWidget* parent) : QDialog(nullptr), m_nBottomType(type)
{
    // Only the three looks exist; anything else gets the thin edge.
    if (m_nBottomType < 0 || m_nBottomType > 2)
        m_nBottomType = 0;
    m_bUbuntu = IsUbuntuSystem();
    // The one-argument setParent also resets window flags, so InitWidget sets the frameless flags
    // after this call.
    setParent(parent);
    InitWidget();
}

void QDialogEx::InitWidget()
{
    // Qt::Window keeps the dialog top-level even with a parent; FramelessWindowHint removes the
    // system frame so the image title bar stands in for it.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // The activation filter is installed only when all three steps succeed; the first two always
    // return true, so it depends on the connections.
    if (CreateCtrl() && CreateLayout() && ConnectSlot())
        installEventFilter(this);
}

bool QDialogEx::CreateCtrl()
{
    if (!m_pTitleLeft) {
        m_pTitleLeft = new QLabel;
        m_pTitleLeft->setFixedSize(kTitleEdgeWidth, kTitleHeight);
        m_pTitleLeft->setPixmap(QPixmap(QStringLiteral(":/Lumo/Resources/dialog/dialog_title_left.png")));
    }
    if (!m_pTitleMid) {
        m_pTitleMid = new QLabel;
        m_pTitleMid->setFixedHeight(kTitleHeight);
        m_pTitleMid->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QPalette pal = m_pTitleMid->palette();
        pal.setBrush(QPalette::Window, QBrush(QPixmap(QStringLiteral(":/Lumo/Resources/dialog/dialog_title_middle.png"))));
        m_pTitleMid->setPalette(pal);
        m_pTitleMid->setAutoFillBackground(true);
    }
    if (!m_pTitleRight) {
        m_pTitleRight = new QLabel;
        m_pTitleRight->setFixedSize(kTitleEdgeWidth, kTitleHeight);
        m_pTitleRight->setPixmap(QPixmap(QStringLiteral(":/Lumo/Resources/dialog/dialog_title_right.png")));
    }
    if (!m_pContentLeft)
        m_pContentLeft = QKitStyle::MakeSideEdge("ContentLeft", QStringLiteral("background-color:rgb(0, 65, 128);"));
    if (!m_pContentMid) {
        m_pContentMid = QKitStyle::MakePiece("ContentMid", QStringLiteral("background-color:rgb(255, 255, 255);"));
        m_pContentMid->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    if (!m_pContentRight)
        m_pContentRight = QKitStyle::MakeSideEdge("ContentRight", QStringLiteral("background-color:rgb(0, 65, 128);"));
    struct BottomLook
    {
        const char* left;
        const char* mid;
        const char* right;
        const char* image; // null: the thin grey edge
    };
    static const BottomLook kLooks[] = {
        {"bottomleftNon", "bottommidnon", "bottomrightnon", nullptr},
        {"bottomleftdark", "bottommiddark", "bottomrightdark", "dialog_bottom2"},
        {"bottomleftlight", "bottommidlight", "bottomrightlight", "dialog_bottom"},
    };
    // m_nBottomType was clamped to 0..2 in the constructor, so this index stays inside the table.
    const BottomLook& look = kLooks[m_nBottomType];
    // An image look builds a border-image path from its prefix and the part name, e.g. look 2 with
    // part "left" gives dialog_bottom_left.png; the thin look paints every part plain grey.
    auto lookOf = [&look](const char* part) {
        if (!look.image)
            return QStringLiteral("background-color:rgb(195, 195, 195);");
        return QStringLiteral("border-image:url(:/Lumo/Resources/dialog/%1_%2.png);").arg(QLatin1String(look.image), QLatin1String(part));
    };
    // Image bands are 45 pixels tall, with side pieces as wide as the title edges; the thin look
    // shrinks all three pieces to 1 pixel.
    const int nEdge = look.image ? 45 : 1;
    const int nSide = look.image ? kTitleEdgeWidth : 1;
    if (!m_pBottomLeft) {
        m_pBottomLeft = QKitStyle::MakePiece(look.left, lookOf("left"));
        m_pBottomLeft->setFixedSize(nSide, nEdge);
    }
    if (!m_pBottomMid) {
        m_pBottomMid = QKitStyle::MakePiece(look.mid, lookOf("middle"));
        m_pBottomMid->setFixedHeight(nEdge);
        m_pBottomMid->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    if (!m_pBottomRight) {
        m_pBottomRight = QKitStyle::MakePiece(look.right, lookOf("right"));
        m_pBottomRight->setFixedSize(nSide, nEdge);
    }
    // Only the thin look gets the extra line, which CreateLayout adds below the bottom row.
    if (m_nBottomType == 0 && !m_pBottomLine)
        m_pBottomLine = QKitStyle::MakeBottomLine("BottomLine", QStringLiteral("background-color:rgb(0, 65, 128);"));
    if (!m_pBtnClose) {
        m_pBtnClose = new QImageButton(false);
        m_pBtnClose->setFixedSize(kCloseSize, kCloseSize);
        m_pBtnClose->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_pBtnClose->setFocusPolicy(Qt::NoFocus);
        m_pBtnClose->SetBtnImage(QStringLiteral(":/Lumo/Resources/dialog/title_close.png"),
                                 QStringLiteral(":/Lumo/Resources/dialog/title_close_hov.png"),
                                 QStringLiteral(":/Lumo/Resources/dialog/title_close_sel.png"),
                                 QStringLiteral(":/Lumo/Resources/dialog/title_close_dis.png"));
    }
    if (!m_pBtnOK) {
        m_pBtnOK = new QPushButtonExColor(tr("OK"), nullptr);
        m_pBtnOK->setFixedSize(90, 30);
    }
    if (!m_pBtnCancel) {
        m_pBtnCancel = new QPushButtonEx(tr("Cancel"), nullptr);
        m_pBtnCancel->setFixedSize(90, 30);
        QKitStyle::SetKitFont(m_pBtnCancel, 14);
    }
    if (!m_pTitleText) {
        m_pTitleText = QKitStyle::PlainLabel(new QLabel);
        QPalette pal = m_pTitleText->palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        m_pTitleText->setPalette(pal);
        QKitStyle::SetKitFont(m_pTitleText, 14);
    }
    return true;
}

bool QDialogEx::CreateLayout()
{
    if (!m_pOkCancelLayout) {
        m_pOkCancelLayout = new QHBoxLayout;
        // The leading stretch pushes OK and Cancel to the right end of the bottom middle piece.
        m_pOkCancelLayout->addStretch();
        m_pOkCancelLayout->addWidget(m_pBtnOK);
        m_pOkCancelLayout->addWidget(m_pBtnCancel);
        m_pOkCancelLayout->setSpacing(10);
        m_pOkCancelLayout->setContentsMargins(10, 10, 10, 10);
        m_pBottomMid->setLayout(m_pOkCancelLayout);
    }
    if (!m_pTitleLayout) {
        m_pTitleLayout = new QHBoxLayout;
        m_pTitleLayout->setContentsMargins(0, 0, 0, 0);
        // On Ubuntu the close button goes at the left of the title; elsewhere it goes at the
        // right, after a stretch.
        if (m_bUbuntu) {
            m_pTitleLayout->addWidget(m_pBtnClose);
            m_pTitleLayout->addWidget(m_pTitleText);
            m_pTitleLayout->addStretch();
        } else {
            m_pTitleLayout->addWidget(m_pTitleText);
            m_pTitleLayout->addStretch();
            m_pTitleLayout->addWidget(m_pBtnClose);
        }
        m_pTitleMid->setLayout(m_pTitleLayout);
    }
    if (!m_pTitleRow)
        m_pTitleRow = QKitStyle::MakeFrameRow(m_pTitleLeft, m_pTitleMid, m_pTitleRight);
    if (!m_pContentRow)
        m_pContentRow = QKitStyle::MakeFrameRow(m_pContentLeft, m_pContentMid, m_pContentRight);
    if (!m_pBottomRow)
        m_pBottomRow = QKitStyle::MakeFrameRow(m_pBottomLeft, m_pBottomMid, m_pBottomRight);
    if (!m_pMainLayout) {
        m_pMainLayout = new QVBoxLayout;
        m_pMainLayout->setContentsMargins(0, 0, 0, 0);
        // Rows stack with no spacing or margins, so the pieces meet edge to edge.
        m_pMainLayout->setSpacing(0);
        m_pMainLayout->addLayout(m_pTitleRow);
        m_pMainLayout->addLayout(m_pContentRow);
        m_pMainLayout->addLayout(m_pBottomRow);
        if (m_pBottomLine)
            m_pMainLayout->addWidget(m_pBottomLine);
        setLayout(m_pMainLayout);
    }
    return true;
}

bool QDialogEx::ConnectSlot()
{
    // && stops at the first failed connection, leaving the later ones unmade and InitWidget
    // without its event filter.
    return connect(m_pBtnClose, SIGNAL(clicked()), this, SLOT(OnClickedClose()))
        && connect(m_pBtnClose, SIGNAL(SigButtonPressed(int)), this, SLOT(OnPressedClose(int)))
        && connect(m_pBtnCancel, SIGNAL(clicked()), this, SLOT(OnBtnCancel()));
}

void QDialogEx::SetTitleText(QString& title)
{
    // The caller's string is changed in place, so passing the same variable twice adds two leading
    // spaces.
    title = QStringLiteral(" ") + title;
    if (m_pTitleText)
        m_pTitleText->setText(title);
    setWindowTitle(title);
}

void QDialogEx::SetLayoutEx(QLayout* layout)
{
    if (layout && m_pContentMid)
        m_pContentMid->setLayout(layout);
}

int QDialogEx::exec(bool applicationModal)
{
    // Sets the modality before QDialog::exec starts its local event loop, so the chosen modality
    // applies to this run.
    setWindowModality(applicationModal ? Qt::ApplicationModal : Qt::WindowModal);
    return QDialog::exec();
}

QPushButtonExColor* QDialogEx::GetOKBtn()
{
    return m_pBtnOK;
}

QHBoxLayout* QDialogEx::GetBtnLayout()
{
    // Returns the title bar's layout, which holds the title text and close button, not the
    // OK/Cancel row.
    return m_pTitleLayout;
}

QWidget* QDialogEx::GetBottomWidget()
{
    return m_pBottomMid;
}

const QRect& QDialogEx::geometryEx() const
{
    // Fixes the content piece to the dialog size less 6 by 32 before reading its geometry, so
    // calling this also resizes the content area.
    m_pContentMid->setFixedWidth(width() - 6);
    m_pContentMid->setFixedHeight(height() - 32);
    return m_pContentMid->geometry();
}

WId QDialogEx::winIdEx() const
{
    // winId gives the content piece a native window if it has none yet.
    return m_pContentMid->winId();
}

void QDialogEx::SetMoveable(bool bMove)
{
    m_bMove = bMove;
}

void QDialogEx::SetChangeTitleColor(bool bChange)
{
    m_bChangeTitleColor = bChange;
}

void QDialogEx::SetActivateDialg()
{
    // With title colour changes turned off, activation leaves the frame alone.
    if (!m_bChangeTitleColor)
        return;
    // The title pieces carry no object names, so these rules leave them as they are.
    m_pTitleLeft->setStyleSheet(QStringLiteral("#titleleft{border-image:url(:/Lumo/Resources/dialog/dialog_title_left.png);}"));
    m_pTitleMid->setStyleSheet(QStringLiteral("#titlemid{border-image:url(:/Lumo/Resources/dialog/dialog_title_middle.png);}"));
    m_pTitleRight->setStyleSheet(QStringLiteral("#titleright{border-image:url(:/Lumo/Resources/dialog/dialog_title_right.png);}"));
    m_pContentLeft->setStyleSheet(QStringLiteral("#ContentLeft{background-color:rgb(0, 65, 128);}"));
    m_pContentRight->setStyleSheet(QStringLiteral("#ContentRight{background-color:rgb(0, 65, 128);}"));
}

void QDialogEx::SetDeactivateDilog()
{
    // Active and inactive frames look alike.
    SetActivateDialg();
}

void QDialogEx::RefreshWidgetInfo()
{
    // Re-reads the translated texts; changeEvent calls this on every language change.
    if (m_pBtnOK && m_pBtnCancel) {
        m_pBtnOK->setText(tr("OK"));
        m_pBtnCancel->setText(tr("Cancel"));
    }
}

bool QDialogEx::IsUbuntuSystem()
{
    return QKitSystem::IsUbuntu();
}

void QDialogEx::OnClickedClose()
{
    close();
}

void QDialogEx::OnPressedClose(int)
{
    // A press on the close button ends any title drag, so moving before release doesn't carry the
    // window.
    m_bMove = false;
}

void QDialogEx::OnBtnCancel()
{
    reject();
}

void QDialogEx::keyPressEvent(QKeyEvent* pEvent)
{
    // QDialog would reject on Escape; dropping the key leaves Cancel and the close button as the
    // ways to dismiss.
    if (pEvent->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(pEvent);
}

bool QDialogEx::eventFilter(QObject* watched, QEvent* event)
{
    // Only this dialog's own activation changes restyle the frame; returning false lets every
    // event continue as usual.
    if (watched == this) {
        if (event->type() == QEvent::WindowActivate)
            SetActivateDialg();
        else if (event->type() == QEvent::WindowDeactivate)
            SetDeactivateDilog();
    }
    return false;
}

void QDialogEx::mousePressEvent(QMouseEvent* pEvent)
{
    m_ptPress = pEvent->pos();
    // The test rect sits at the dialog's top-left with the title middle piece's size, and a press
    // inside it arms dragging.
    if (m_pTitleMid && QRect(0, 0, m_pTitleMid->width(), m_pTitleMid->height()).contains(m_ptPress))
        m_bMove = true;
}

void QDialogEx::mouseReleaseEvent(QMouseEvent*)
{
    m_bMove = false;
}

void QDialogEx::mouseMoveEvent(QMouseEvent* pEvent)
{
    // A maximized dialog neither moves nor emits SigMoveDialog.
    if (isMaximized())
        return;
    // A press inside a close-button-sized square at the top-left disarms the drag for this and
    // later moves.
    if (m_pBtnClose && QRect(0, 0, m_pBtnClose->width(), m_pBtnClose->height()).contains(m_ptPress))
        m_bMove = false;
    // The target keeps the press offset: pressed at (40,10) with the cursor at global (500,300),
    // the top-left goes to (460,290); the signal fires even when the dialog itself doesn't move.
    const QPoint target = pEvent->globalPos() - m_ptPress;
    emit SigMoveDialog(target);
    if (m_bMove)
        move(target);
}

void QDialogEx::changeEvent(QEvent* pEvent)
{
    QWidget::changeEvent(pEvent);
    if (pEvent->type() == QEvent::LanguageChange)
        RefreshWidgetInfo();
}
