/*
 * Runs the modal options dialog. A list of four page names on the left drives a QStackedWidget of
 * the General, Recording, Network and Buffer pages, and both follow the Page enum's order. The
 * constructor builds nothing; the caller must call InitWidget, which builds controls, layout and
 * connections, then gives the Network page its camera and can open that page. OK saves every page
 * into QLocalCfg and writes both ini files before accepting; Cancel rejects without saving. The
 * dialog's size is fixed once, while the layout is built.
 */
#include "QOptionsWidget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <new>

#include "QBufferCfg.h"
#include "QGeneralCfgWidget.h"
#include "QLocalCfg.h"
#include "QNetworkCfg.h"
#include "QPushButtonEx.h"
#include "QPushButtonExColor.h"
#include "QRecordingCfg.h"

namespace {
// List rows and stack indices share this order: InitCtrl adds the pages and InitOptionsList adds
// the names in it, so a row number is also a page index.
enum Page { kGeneral = 0, kRecording, kNetwork, kBuffer };
// QT_TRANSLATE_NOOP only marks the names for translation; they are translated where tr(name) is
// called in this class's context.
const char* const kPageNames[] = {QT_TRANSLATE_NOOP("QOptionsWidget", "General"),
                                  QT_TRANSLATE_NOOP("QOptionsWidget", "Recording"),
                                  QT_TRANSLATE_NOOP("QOptionsWidget", "Network"),
                                  QT_TRANSLATE_NOOP("QOptionsWidget", "Buffer")};
}  // namespace

QOptionsWidget::QOptionsWidget(QWidget* parent, int nStyle) : QDialogEx(nStyle, parent) {}

QOptionsWidget::~QOptionsWidget() { Release(); }

bool QOptionsWidget::InitWidget(bool bRecording, long lCameraID, bool bNetworkPage, int nLanguage) {
    m_bRecording = bRecording;
    m_lCameraID = lCameraID;
    m_nLanguage = nLanguage;
    if (!InitCtrl() || !InitLayout() || !InitSignals()) {
        Release();
        return false;
    }
    QString title = tr("Option");
    SetTitleText(title);
    // The Network page shows its bandwidth group only when this camera id resolves to a camera.
    m_pNetwork->SetCurCameraID(lCameraID);
    if (bNetworkPage) {
        // Signals are already connected here, so the row change alone would switch the stack too;
        // the stack is also set directly.
        m_pList->setCurrentRow(kNetwork);
        m_pStack->setCurrentIndex(kNetwork);
    }
    return true;
}

bool QOptionsWidget::InitCtrl() {
    // Catching std::exception also catches the std::bad_alloc that page constructors such as
    // QNetworkCfg throw. Anything built before the throw stays a child of the dialog.
    try {
        m_pList = new QListWidget(this);
        m_pGeneral = new QGeneralCfgWidget(this);
        m_pRecording = new QRecordingCfg(this, m_nLanguage);
        m_pNetwork = new QNetworkCfg(this);
        m_pBuffer = new QBufferCfg(this);
        m_pBtnOK = new QPushButtonExColor(this);
        m_pBtnCancel = new QPushButtonEx(this);
        m_pStack = new QStackedWidget(this);
        m_pBottomBar = new QWidget(this);
    } catch (const std::exception&) {
        return false;
    }
    m_pStack->addWidget(m_pGeneral);
    m_pStack->addWidget(m_pRecording);
    m_pStack->addWidget(m_pNetwork);
    m_pStack->addWidget(m_pBuffer);
    if (!InitOptionsList()) return false;
    m_pBtnOK->setText(tr("OK"));
    m_pBtnCancel->setText(tr("Cancel"));
    m_pBtnOK->setFixedSize(90, 30);
    m_pBtnCancel->setFixedSize(90, 30);
    m_pList->setFixedWidth(200);
    return true;
}

bool QOptionsWidget::InitOptionsList() {
    if (!m_pList) return false;
    m_pList->setFrameStyle(QFrame::NoFrame);
    m_pList->setStyleSheet(
        "QListWidget{color:#666666;font-size:15px;font-family:Segoe UI;background:#f4f4f4;outline:0px;}"
        "QListWidget::item:selected{color:#666666;background:rgb(255, 255, 255);}");
    m_pList->setGridSize(QSize(0, 45));
    for (const char* name : kPageNames) {
        auto* item = new QListWidgetItem();
        // The five leading spaces indent the name inside its list row.
        item->setData(Qt::DisplayRole, "     " + tr(name));
        item->setSizeHint(QSize(110, 45));
        m_pList->addItem(item);
    }
    // The Recording row is hidden rather than removed, so later rows keep their indices, for
    // example Network stays at 2.
    if (m_bRecording) m_pList->item(kRecording)->setHidden(true);
    m_pList->setCurrentRow(kGeneral);
    return true;
}

bool QOptionsWidget::InitLayout() {
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_pList);
    row->addWidget(m_pStack);
    m_pBottomBar->setFixedHeight(42);
    m_pBottomBar->setStyleSheet("border:1px solid #f4f4f4");
    auto* bar = new QHBoxLayout(m_pBottomBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addStretch();
    bar->addWidget(m_pBtnOK);
    bar->addWidget(m_pBtnCancel);
    bar->addSpacing(10);
    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(row);
    column->addWidget(m_pBottomBar);
    SetLayoutEx(column);
    // One size from the start, 720 x 520 or what the largest page needs in its fullest
    // arrangement in the running font and language: OK and Cancel stay where the user saw them
    // while pages change and the Recording page shows more or fewer controls.
    m_pRecording->AlignLabelColumns();
    m_pRecording->setMinimumSize(m_pRecording->LargestSizeNeeded());
    // For example, a minimumSizeHint of 760 x 500 yields a fixed size of 760 x 520.
    const QSize fixed = QSize(720, 520).expandedTo(minimumSizeHint());
    setFixedSize(fixed);
    // The pages get every pixel beyond the dialog's least width (the list keeps its own); a saving
    // folder chosen later fits in that or reads from its start, whole on hover.
    m_pRecording->KeepFolderWithin(m_pStack->minimumSizeHint().width() + fixed.width() - minimumSizeHint().width());
    m_pStack->setCurrentIndex(kGeneral);
    return true;
}

bool QOptionsWidget::InitSignals() {
    return connect(m_pBtnCancel, SIGNAL(clicked()), this, SLOT(OnBtnCancel())) &&
           connect(m_pBtnOK, SIGNAL(clicked()), this, SLOT(OnBtnOK())) &&
           connect(m_pList, SIGNAL(currentRowChanged(int)), this, SLOT(ListOptionsRowChanged(int)));
}

void QOptionsWidget::Release() {
    // The pages and controls are children of the dialog; Qt deletes them with it.
}

void QOptionsWidget::OnBtnOK() {
    // If the path check fails, the dialog stays open and nothing is saved.
    if (!m_pGeneral || !m_pRecording || !m_pNetwork || !m_pBuffer || !m_pRecording->CheckPath()) return;
    m_pGeneral->SaveCfgInfo();
    m_pRecording->SaveCfgInfo();
    m_pNetwork->SaveCfgInfo();
    m_pBuffer->SaveCfgInfo();
    QLocalCfg* cfg = QLocalCfg::Instance();
    // Without QLocalCfg the pages have already stored their values, but no file is written and the
    // dialog stays open.
    if (!cfg) return;
    cfg->SaveDataToIniFile();
    cfg->SaveLangDataToIniFile();
    accept();
}

void QOptionsWidget::OnBtnCancel() { reject(); }

void QOptionsWidget::ListOptionsRowChanged(int nIndex) {
    // The list row doubles as the page index because list and stack share one order.
    if (m_pStack) m_pStack->setCurrentIndex(nIndex);
}

void QOptionsWidget::RefreshWidgetInfo() {
    QString title = tr("Option");
    SetTitleText(title);
    if (m_pBtnOK) m_pBtnOK->setText(tr("OK"));
    if (m_pBtnCancel) m_pBtnCancel->setText(tr("Cancel"));
    if (m_pList)
        for (int i = 0; i < m_pList->count() && i < 4; ++i) m_pList->item(i)->setText("     " + tr(kPageNames[i]));
}

void QOptionsWidget::changeEvent(QEvent* event) {
    QDialogEx::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) RefreshWidgetInfo();
}
