/*
 * Builds a frameless top-level window from frame rows. The title row is a left cap, a title bar
 * and a right cap. The content row has one-pixel black sides around a middle piece that holds the
 * caller's layout (SetLayoutEx). A black bottom line closes the frame. The title-bar type is
 * chosen once from QKitSystem::IsUbuntu, and title text, menus and the menu bar are forwarded to
 * whichever bar exists. The bar's button signal switches the size grip, and Escape is swallowed so
 * it cannot close the window.
 */
#include "QMainWindowEx.h"
#include "QKitStyle.h"
#include "QKitSystem.h"
#include "QMenuEx.h"
#include "QTitleBar.h"
#include "QTitleBarUbuntu.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

// The parent argument is ignored: the window is always top-level.
QMainWindowEx::QMainWindowEx(QWidget*) : QDialog(nullptr)
{
    m_bUbuntu = IsUbuntuSystem();
    setSizeGripEnabled(true);
    InitWidget();
}

// The tool form takes a white background and middle piece, and builds its bar with bShowMinBtn.
QMainWindowEx::QMainWindowEx(QWidget*, bool bShowMinBtn) : QDialog(nullptr), m_bToolForm(true), m_bShowMinBtn(bShowMinBtn)
{
    m_bUbuntu = IsUbuntuSystem();
    setSizeGripEnabled(true);
    InitWidget();
}

void QMainWindowEx::InitWidget()
{
    setObjectName(QStringLiteral("QMainWindowEx"));
    setStyleSheet(m_bToolForm ? QStringLiteral("#QMainWindowEx{background-color:rgb(255, 255, 255);}")
                              : QStringLiteral("#QMainWindowEx{background-color:rgb(213, 213, 213);}"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint);
    // The layout is built only when CreateCtrl succeeds, that is, when the bar's signal connected.
    if (CreateCtrl())
        CreateLayout();
}

// Each piece is made only while its member is null, so a second call builds nothing twice. A
// failed connect returns before the bar's height and the other pieces are set.
bool QMainWindowEx::CreateCtrl()
{
    if (!m_pTitleBar && !m_pTitleBarUbuntu) {
        QWidget* pBar = nullptr;
        if (m_bUbuntu) {
            m_pTitleBarUbuntu = m_bToolForm ? new QTitleBarUbuntu(this, m_bShowMinBtn) : new QTitleBarUbuntu(this);
            pBar = m_pTitleBarUbuntu;
        } else {
            m_pTitleBar = m_bToolForm ? new QTitleBar(this, m_bShowMinBtn) : new QTitleBar(this);
            pBar = m_pTitleBar;
        }
        if (!connect(pBar, SIGNAL(SigTitleButtonClicked(int)), this, SLOT(OnTitleButtonClicked(int))))
            return false;
        // 34 matches the caps' height (6×34), so the title row is one even strip.
        pBar->setFixedHeight(34);
    }
    if (!m_pTitleLeft) {
        m_pTitleLeft = QKitStyle::MakePiece("maintitleleft", QStringLiteral("border-image:url(:/Lumo/Resources/dialog/dialog_title_left.png);"));
        m_pTitleLeft->setFixedSize(6, 34);
    }
    if (!m_pTitleRight) {
        m_pTitleRight = QKitStyle::MakePiece("maintitleright", QStringLiteral("border-image:url(:/Lumo/Resources/dialog/dialog_title_right.png);"));
        m_pTitleRight->setFixedSize(6, 34);
    }
    if (!m_pContentLeft)
        m_pContentLeft = QKitStyle::MakeSideEdge("MainContentLeft", QStringLiteral("background-color:black;"));
    if (!m_pContentMid) {
        m_pContentMid = QKitStyle::MakePiece("MainContentMid", m_bToolForm ? QStringLiteral("background-color:rgb(255, 255, 255);")
                                                                : QStringLiteral("background-color:rgb(244, 244, 244);"));
        m_pContentMid->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    if (!m_pContentRight)
        m_pContentRight = QKitStyle::MakeSideEdge("MianContentRight", QStringLiteral("background-color:black;"));
    if (!m_pBottomLine)
        m_pBottomLine = QKitStyle::MakeBottomLine("Mainbottommidnon", QStringLiteral("background-color:black;"));
    return true;
}

bool QMainWindowEx::CreateLayout()
{
    // CreateLayout runs only after CreateCtrl made one of the two bars, so pBar is set.
    QWidget* pBar = m_pTitleBar ? static_cast<QWidget*>(m_pTitleBar) : static_cast<QWidget*>(m_pTitleBarUbuntu);
    if (!m_pTitleRow)
        m_pTitleRow = QKitStyle::MakeFrameRow(m_pTitleLeft, pBar, m_pTitleRight);
    if (!m_pContentRow)
        m_pContentRow = QKitStyle::MakeFrameRow(m_pContentLeft, m_pContentMid, m_pContentRight);
    if (!m_pMainLayout) {
        m_pMainLayout = new QVBoxLayout;
        m_pMainLayout->setContentsMargins(0, 0, 0, 0);
        m_pMainLayout->setSpacing(0);
        m_pMainLayout->addLayout(m_pTitleRow);
        m_pMainLayout->addLayout(m_pContentRow);
        m_pMainLayout->addWidget(m_pBottomLine);
        // setLayout makes this window the parent of every piece in the rows.
        setLayout(m_pMainLayout);
    }
    return true;
}

// Both the drawn bar and the window title (used by the desktop for the window) get the text.
void QMainWindowEx::SetTitleText(QString& title)
{
    if (m_pTitleBar)
        m_pTitleBar->SetTitleText(title);
    else if (m_pTitleBarUbuntu)
        m_pTitleBarUbuntu->SetTitleText(title);
    setWindowTitle(title);
}

void QMainWindowEx::SetLayoutEx(QLayout* layout)
{
    // A null layout is ignored. Qt refuses a second layout on a widget that already has one, so
    // only the first call takes effect.
    if (layout && m_pContentMid)
        m_pContentMid->setLayout(layout);
}

QImageButton* QMainWindowEx::AddTitleBarMenu(QString text, QMenuEx* menu)
{
    // A null menu returns nullptr before either bar is asked.
    if (!menu)
        return nullptr;
    if (m_pTitleBar)
        return m_pTitleBar->AddTitleBarMenu(text, menu);
    if (m_pTitleBarUbuntu)
        return m_pTitleBarUbuntu->AddTitleBarMenu(text, menu);
    return nullptr;
}

QMenuBarEx* QMainWindowEx::MenuBar()
{
    if (m_pTitleBar)
        return m_pTitleBar->MenuBar();
    if (m_pTitleBarUbuntu)
        return m_pTitleBarUbuntu->MenuBar();
    return nullptr;
}

bool QMainWindowEx::IsUbuntuSystem()
{
    return QKitSystem::IsUbuntu();
}

void QMainWindowEx::resizeEvent(QResizeEvent* pEvent)
{
    QDialog::resizeEvent(pEvent);
}

void QMainWindowEx::OnTitleButtonClicked(int nType)
{
    // Type 0 turns the size grip off and type 1 turns it on; other types leave it as it is.
    if (nType == 0)
        setSizeGripEnabled(false);
    else if (nType == 1)
        setSizeGripEnabled(true);
}

void QMainWindowEx::keyPressEvent(QKeyEvent* pEvent)
{
    // QDialog treats Escape as reject, which would close this outer window; here the key goes no
    // further.
    if (pEvent->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(pEvent);
}
