/*
 * Options page for the user level and for camera-list auto-refresh. Construction creates three
 * radio buttons and a check box, lays them out and loads their state from QLocalCfg. SaveCfgInfo
 * writes the state back, and RefreshWidgetInfo sets the texts again on each language change.
 * Levels are stored as numbers: 2 is Beginner, 1 is Expert and 0 is Guru.
 */
#include "QGeneralCfgWidget.h"

#include <QEvent>
#include <QVBoxLayout>

#include <new>

#include "QCheckBoxEx.h"
#include "QGroupBoxEx.h"
#include "QLocalCfg.h"
#include "QRadioButtonEx.h"

QGeneralCfgWidget::QGeneralCfgWidget(QWidget* parent) : QWidget(parent) {
    // A failed build is turned into an exception instead of returning a half-built page.
    if (!InitWidget()) throw std::bad_alloc();
}

QGeneralCfgWidget::~QGeneralCfgWidget() { Release(); }

bool QGeneralCfgWidget::InitWidget() {
    // The steps short-circuit on the first failure. The stored state is loaded only once the
    // layout exists.
    if (!InitCtrl() || !InitLayout() || !InitSignals()) {
        Release();
        return false;
    }
    Initialize();
    return true;
}

bool QGeneralCfgWidget::InitCtrl() {
    m_pLevelBox = new QGroupBoxEx(this);
    m_pBeginner = new QRadioButtonEx(m_pLevelBox, QRADIO_STYLE_DARK);
    m_pExpert = new QRadioButtonEx(m_pLevelBox, QRADIO_STYLE_DARK);
    m_pGuru = new QRadioButtonEx(m_pLevelBox, QRADIO_STYLE_DARK);
    m_pAppBox = new QGroupBoxEx(this);
    m_pAutoRefresh = new QCheckBoxEx(m_pAppBox);
    // Sets the texts as soon as all the controls exist.
    RefreshWidgetInfo();
    return true;
}

bool QGeneralCfgWidget::InitLayout() {
    auto* level = new QVBoxLayout(m_pLevelBox);
    level->addWidget(m_pBeginner);
    level->addWidget(m_pExpert);
    level->addWidget(m_pGuru);
    auto* app = new QVBoxLayout(m_pAppBox);
    app->addWidget(m_pAutoRefresh);
    m_pLayout = new QVBoxLayout(this);
    m_pLayout->addWidget(m_pLevelBox);
    m_pLayout->addWidget(m_pAppBox);
    m_pLayout->addStretch();
    return true;
}

void QGeneralCfgWidget::Release() {}

void QGeneralCfgWidget::Initialize() {
    QLocalCfg* cfg = QLocalCfg::Instance();
    if (!cfg || !m_pBeginner || !m_pExpert || !m_pGuru || !m_pAutoRefresh) return;
    // A stored level other than 0, 1 or 2 leaves all three buttons unchecked.
    switch (cfg->GetUserLevel()) {
    case 1: m_pExpert->setChecked(true); break;
    case 2: m_pBeginner->setChecked(true); break;
    case 0: m_pGuru->setChecked(true); break;
    default: break;
    }
    m_pAutoRefresh->setChecked(cfg->GetAutoScanNewDev());
}

void QGeneralCfgWidget::SaveCfgInfo() {
    QLocalCfg* cfg = QLocalCfg::Instance();
    if (!cfg || !m_pBeginner || !m_pExpert || !m_pGuru || !m_pAutoRefresh) return;
    // With no button checked, Beginner (2) is saved.
    int level = 2;
    if (m_pBeginner->isChecked())
        level = 2;
    else if (m_pExpert->isChecked())
        level = 1;
    else if (m_pGuru->isChecked())
        level = 0;
    cfg->SetUserLevel(level);
    cfg->SetAutoScanNewDev(m_pAutoRefresh->isChecked());
}

void QGeneralCfgWidget::RefreshWidgetInfo() {
    // Each control is checked for null, so the texts can be set even when some controls do not
    // exist.
    if (m_pLevelBox) m_pLevelBox->setTitle(tr("User Level"));
    if (m_pBeginner) m_pBeginner->setText(tr("Beginner"));
    if (m_pExpert) m_pExpert->setText(tr("Expert"));
    if (m_pGuru) m_pGuru->setText(tr("Guru"));
    if (m_pAppBox) m_pAppBox->setTitle(tr("Application Options"));
    if (m_pAutoRefresh) m_pAutoRefresh->setText(tr("Camera List Auto-Refresh"));
}

void QGeneralCfgWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Re-translated only on a language change, after the base class has handled the event.
    if (event->type() == QEvent::LanguageChange) RefreshWidgetInfo();
}
