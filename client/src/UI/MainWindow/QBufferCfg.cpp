/*
 * Options page holding two buffer counts: the stream buffers, limited to 1 to 30, and the capture
 * and recording buffers, limited to 1 to 200. Construction creates the controls, lays them out and
 * loads both counts from QLocalCfg. SaveCfgInfo writes the current counts back. RefreshWidgetInfo
 * sets every visible text and runs again on each language change.
 */
#include "QBufferCfg.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <new>

#include "QGroupBoxEx.h"
#include "QLocalCfg.h"
#include "QSpinBoxEx.h"

namespace {
// Style for the unit and explanation labels.
const char* const kGrey = "QLabel{color:#666666;font-size:13px;font-family:Segoe UI;}";
}

QBufferCfg::QBufferCfg(QWidget* parent) : QWidget(parent) {
    // A failed build becomes an exception, so a half-built page is never returned to the caller.
    if (!InitWidget()) throw std::bad_alloc();
}

QBufferCfg::~QBufferCfg() { Release(); }

bool QBufferCfg::InitWidget() {
    // The steps short-circuit: a failing step skips the rest. The stored values are loaded only
    // after every control exists.
    if (!InitCtrl() || !InitLayout() || !InitSignals()) {
        Release();
        return false;
    }
    Initialize();
    return true;
}

bool QBufferCfg::InitCtrl() {
    m_pSdkBox = new QGroupBoxEx(this);
    m_pSdkBuffers = new QSpinBoxEx(m_pSdkBox);
    // As wide as the largest count needs.
    m_pSdkBuffers->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_pSdkBuffers->setRange(1, 30);
    m_pSdkUnit = new QLabel(m_pSdkBox);
    m_pSdkText = new QLabel(m_pSdkBox);
    m_pSaveBox = new QGroupBoxEx(this);
    m_pSaveBuffers = new QSpinBoxEx(m_pSaveBox);
    m_pSaveBuffers->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_pSaveBuffers->setRange(1, 200);
    m_pSaveUnit = new QLabel(m_pSaveBox);
    m_pSaveText = new QLabel(m_pSaveBox);
    for (QLabel* l : {m_pSdkUnit, m_pSdkText, m_pSaveUnit, m_pSaveText}) l->setStyleSheet(kGrey);
    // Called here, after all eight widgets exist, because RefreshWidgetInfo uses them without null
    // checks.
    RefreshWidgetInfo();
    return true;
}

bool QBufferCfg::InitLayout() {
    // Each row layout belongs to its group box. The page's vertical layout stacks the two boxes.
    auto* sdk = new QHBoxLayout(m_pSdkBox);
    sdk->addWidget(m_pSdkBuffers);
    sdk->addWidget(m_pSdkUnit);
    sdk->addWidget(m_pSdkText);
    auto* save = new QHBoxLayout(m_pSaveBox);
    save->addWidget(m_pSaveBuffers);
    save->addWidget(m_pSaveUnit);
    save->addWidget(m_pSaveText);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addWidget(m_pSdkBox);
    layout->addWidget(m_pSaveBox);
    // The stretch keeps both boxes at the top when the page is taller than they need.
    layout->addStretch();
    return true;
}

void QBufferCfg::Initialize() {
    QLocalCfg* cfg = QLocalCfg::Instance();
    // With no configuration instance the boxes keep their defaults, and SaveCfgInfo writes
    // nothing.
    if (!cfg || !m_pSdkBuffers || !m_pSaveBuffers) return;
    m_pSdkBuffers->setValue(cfg->GetSDKBufferSize());
    m_pSaveBuffers->setValue(cfg->GetImgSaveBufferSize());
}

void QBufferCfg::SaveCfgInfo() {
    QLocalCfg* cfg = QLocalCfg::Instance();
    if (!cfg || !m_pSdkBuffers || !m_pSaveBuffers) return;
    cfg->SetSDKBufferSize(m_pSdkBuffers->value());
    cfg->SetImgSaveBufferSize(m_pSaveBuffers->value());
}

void QBufferCfg::RefreshWidgetInfo() {
    // The titles are set first because SetValueName reads them just below.
    m_pSdkBox->setTitle(tr("Buffers for Getting Stream"));
    m_pSaveBox->setTitle(tr("Buffers for Capture and Recording"));
    // A number a box holds otherwise than typed is logged under its title; OK writes it.
    m_pSdkBuffers->SetValueName(m_pSdkBox->title(), QValueText::Held);
    m_pSaveBuffers->SetValueName(m_pSaveBox->title(), QValueText::Held);
    m_pSdkUnit->setText(tr("Buffers"));
    m_pSaveUnit->setText(tr("Buffers"));
    m_pSdkText->setText(tr("Increasing the buffer count can make streaming \nmore tolerant to missing frame, but at the "
                           "\nexpense of using more memory and increasing \nlatency."));
    m_pSaveText->setText(tr("Increasing the buffers can avoid dropping frame \nunder high frame rate and get all the "
                            "images \nduring capture and recording, which may cost \nmore memory."));
}

void QBufferCfg::changeEvent(QEvent* event) {
    // The base handler runs first, and only a language change re-translates the texts.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) RefreshWidgetInfo();
}
