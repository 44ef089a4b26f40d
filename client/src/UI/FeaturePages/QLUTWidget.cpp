/*
 * Builds the Lookup Table page: a checkable group holding the table selector, camera load and
 * apply buttons, the line-style choice, file import and export, and the curve editor. Camera
 * transfers run on a QLUTThread whose signals arrive queued; the page keeps the table maxima from
 * the last load so it can turn the editor's 321 plot points into table entries on apply.
 * m_bShowingCamera is raised while the page itself sets the checkbox or selector, so their slots
 * don't write the camera's own state back. After every apply the page reloads silently.
 */
#include "QLUTWidget.h"
#include "QKitStyle.h"

#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "FeaturePageLook.h"
#include "QClassfiedFeatureManager.h"
#include "QComboBoxEx.h"
#include "QFunction.h"
#include "QGroupBoxEx.h"
#include "QLUTCurveFile.h"
#include "QLUTDrawWidget.h"
#include "QLUTScale.h"
#include "QLUTThread.h"
#include "QPropertyComboBox.h"
#include "QPushButtonEx.h"
#include "QPushButtonExColor.h"

namespace {

// Message kinds handed to QFunction::ShowMessage.
constexpr int kInformation = 0;
constexpr int kError = 1;

}  // namespace

QLUTWidget::QLUTWidget(QWidget* parent) : QWidget(parent) {
    featurepage::SetWhiteBackground(this);
    InitWidget();
}

QLUTWidget::~QLUTWidget() {
    // Cut before the worker is deleted, so nothing it emits while its destructor waits is
    // delivered to this page.
    DisconnectSlots();
    // The worker was created without a parent, so this page is its only owner.
    QKitStyle::DeleteAndClear(m_pThread);
}

// Short-circuits: a failed step skips the later ones and InitWidget reports false.
bool QLUTWidget::InitWidget() { return CreatCtrls() && InitSlots() && InitLayout(); }

bool QLUTWidget::CreatCtrls() {
    m_pEnableGroup = new QGroupBoxEx(this);
    m_pEnableGroup->setCheckable(true);
    m_pEnableGroup->setChecked(false);
    // Only the outer group gets a parent here; the rest are reparented when InitLayout puts them
    // into layouts.
    m_pOptionGroup = new QGroupBoxEx;
    m_pCameraGroup = new QGroupBoxEx;
    m_pStyleGroup = new QGroupBoxEx;
    m_pFileGroup = new QGroupBoxEx;
    m_pSelector = new QPropertyComboBox;
    m_pLoadBtn = new QPushButtonEx;
    m_pApplyBtn = new QPushButtonEx;
    m_pLineStyle = new QComboBoxEx(nullptr, COMBOBOX_STYLE_DARK);
    // Three blank entries whose places 0, 1 and 2 are the editor's kFoldLine, kSmoothLine and
    // kFreeLine; LineStyleChanged passes the place as the style, and RefreshWidgetInfo fills in
    // the text.
    m_pLineStyle->addItem(QString());
    m_pLineStyle->addItem(QString());
    m_pLineStyle->addItem(QString());
    m_pImportBtn = new QPushButtonEx;
    m_pExportBtn = new QPushButtonEx;
    for (QPushButtonEx* pBtn : {m_pLoadBtn, m_pApplyBtn, m_pImportBtn, m_pExportBtn}) pBtn->setFixedSize(150, 30);
    m_pDrawWidget = new QLUTDrawWidget;
    m_pClearBtn = new QPushButtonExColor;
    m_pClearBtn->setFixedSize(90, 30);
    m_pThread = new QLUTThread;
    // Texts are set here once and again on every language change.
    RefreshWidgetInfo();
    return true;
}

bool QLUTWidget::InitSlots() {
    // The chain stops at the first connect that fails, leaving the later signals unconnected.
    return connect(m_pEnableGroup, &QGroupBox::toggled, this, &QLUTWidget::SetLutEnable) &&
           connect(m_pSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                   &QLUTWidget::SetLutSelector) &&
           connect(m_pClearBtn, &QPushButton::clicked, this, &QLUTWidget::OnClearDraw) &&
           connect(m_pLoadBtn, &QPushButton::clicked, this, &QLUTWidget::LoadFromCamera) &&
           connect(m_pApplyBtn, &QPushButton::clicked, this, &QLUTWidget::SetToCamera) &&
           connect(m_pLineStyle, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                   &QLUTWidget::LineStyleChanged) &&
           connect(m_pImportBtn, &QPushButton::clicked, this, &QLUTWidget::LoadFromFile) &&
           connect(m_pExportBtn, &QPushButton::clicked, this, &QLUTWidget::SaveToFile) &&
           // Emitted on the worker thread.
           connect(m_pThread, &QLUTThread::SigEnabledGroup, this, &QLUTWidget::EnabledGroup, Qt::QueuedConnection) &&
           connect(m_pThread, &QLUTThread::SigUpdateLUTInfo, this, &QLUTWidget::UpdateLutInfo,
                   Qt::QueuedConnection) &&
           connect(m_pThread, &QLUTThread::SigLoadFromCameraFinished, this, &QLUTWidget::OnFinshLoadFromCamera,
                   Qt::QueuedConnection) &&
           connect(m_pThread, &QLUTThread::SigSetToCameraFinished, this, &QLUTWidget::OnFinishSetToCamera,
                   Qt::QueuedConnection);
}

void QLUTWidget::DisconnectSlots() {
    if (m_pThread) disconnect(m_pThread, nullptr, this, nullptr);
}

bool QLUTWidget::InitLayout() {
    auto* pOption = new QHBoxLayout(m_pOptionGroup);
    pOption->addWidget(m_pSelector);
    auto* pCamera = new QHBoxLayout(m_pCameraGroup);
    pCamera->addWidget(m_pLoadBtn);
    pCamera->addWidget(m_pApplyBtn);
    auto* pStyle = new QHBoxLayout(m_pStyleGroup);
    pStyle->addWidget(m_pLineStyle);
    auto* pFile = new QHBoxLayout(m_pFileGroup);
    pFile->addWidget(m_pImportBtn);
    pFile->addWidget(m_pExportBtn);

    auto* pRow1 = new QHBoxLayout;
    pRow1->addWidget(m_pOptionGroup);
    pRow1->addWidget(m_pCameraGroup);
    auto* pRow2 = new QHBoxLayout;
    pRow2->addWidget(m_pStyleGroup);
    pRow2->addWidget(m_pFileGroup);
    auto* pDrawRow = new QHBoxLayout;
    pDrawRow->addStretch();
    pDrawRow->addWidget(m_pDrawWidget);
    pDrawRow->addStretch();
    auto* pClearRow = new QHBoxLayout;
    pClearRow->addStretch();
    pClearRow->addWidget(m_pClearBtn);
    pClearRow->addStretch();

    auto* pColumn = new QVBoxLayout(m_pEnableGroup);
    pColumn->setSpacing(10);
    pColumn->addLayout(pRow1);
    pColumn->addLayout(pRow2);
    pColumn->addLayout(pDrawRow);
    pColumn->addLayout(pClearRow);
    pColumn->addStretch();

    auto* pPage = new QVBoxLayout(this);
    pPage->addWidget(m_pEnableGroup);
    return true;
}

void QLUTWidget::RefreshWidgetInfo() {
    if (!m_pEnableGroup) return;
    m_pEnableGroup->setTitle(tr("Enable"));
    m_pOptionGroup->setTitle(tr("Option"));
    m_pCameraGroup->setTitle(tr("Camera Operation"));
    m_pStyleGroup->setTitle(tr("Line Style"));
    m_pFileGroup->setTitle(tr("File Operation"));
    m_pLoadBtn->setText(tr("Load from Camera"));
    m_pApplyBtn->setText(tr("Apply to Camera"));
    m_pLineStyle->setItemText(0, tr("Fold Line"));
    m_pLineStyle->setItemText(1, tr("Smooth Line"));
    m_pLineStyle->setItemText(2, tr("Free Line"));
    m_pImportBtn->setText(tr("Import from File"));
    m_pExportBtn->setText(tr("Export to File"));
    m_pClearBtn->setText(tr("Clear"));
}

void QLUTWidget::changeEvent(QEvent* pEvent) {
    QWidget::changeEvent(pEvent);
    if (pEvent->type() == QEvent::LanguageChange) RefreshWidgetInfo();
}

void QLUTWidget::EnableCameraButtons(bool bEnable) {
    m_pLoadBtn->setEnabled(bEnable);
    m_pApplyBtn->setEnabled(bEnable);
}

// ---------------------------------------------------------------- reading

void QLUTWidget::InitCommBox() {
    // Clearing and refilling move the current index; that is the camera's own value being shown.
    m_bShowingCamera = true;
    m_pSelector->clear();
    if (QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance())
        pGateway->UpdateEnumerationNode(m_pSelector, "LUTSelector");
    m_bShowingCamera = false;
}

void QLUTWidget::UpdateFeatures() {
    InitCommBox();
    // Held off until UpdateLutInfo, which the silent load sends once it has read the table ranges.
    EnableCameraButtons(false);
    m_pThread->StartTask(QLUTThread::kLoadSilently);
}

void QLUTWidget::EnabledGroup(bool bEnable, bool bCheck) {
    // The camera's own state (false also when it could not be read): shown, never written back.
    m_bShowingCamera = true;
    m_pEnableGroup->setEnabled(bEnable);
    m_pEnableGroup->setChecked(bCheck);
    m_bShowingCamera = false;
}

void QLUTWidget::UpdateLutInfo(int nIndexMax, int nValueMax, float fxRate, float fyRate) {
    // Arrives after both a silent load and a load from the button; the maxima are kept for
    // TableFromCurve and for curves imported from file.
    m_pThread->GetPointerVector(m_vecPoints);
    m_nIndexMax = nIndexMax;
    m_nValueMax = nValueMax;
    m_fxRate = fxRate;
    m_fyRate = fyRate;
    m_pDrawWidget->SetLUTInfo(nIndexMax, nValueMax, m_vecPoints, m_nLineStyle);
    EnableCameraButtons(true);
}

void QLUTWidget::LoadFromCamera() {
    if (m_pThread->IsBusy()) return;
    EnableCameraButtons(false);
    // Emitted false here and true again when the load reports.
    emit SigEnableList(false);
    m_pThread->StartTask(QLUTThread::kLoadFromCamera);
}

void QLUTWidget::OnFinshLoadFromCamera(bool bSucceeded) {
    if (bSucceeded)
        QFunction::ShowMessage(this, tr("Loading from camera completed."), QString(), QString(), kInformation);
    else
        QFunction::ShowMessage(this, tr("Failed to load from camera."), QString(), QString(), kError);
    // On success the curve was already handed over by UpdateLutInfo, queued from the same thread
    // ahead of this signal.
    EnableCameraButtons(true);
    emit SigEnableList(true);
}

// ---------------------------------------------------------------- writing

void QLUTWidget::SetLutEnable(bool bEnable) {
    // A toggle caused by EnabledGroup is ignored; only a user's click reaches the camera.
    if (m_bShowingCamera) return;
    if (QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance())
        pGateway->SetBooleanNodePropertyValue("LUTEnable", bEnable ? 1 : 0);
}

void QLUTWidget::SetLutSelector(int nIndex) {
    // Index -1 comes with an emptied list and has no entry to send.
    if (m_bShowingCamera || nIndex < 0) return;
    // The entry's value, which need not be its place in the list.
    const int value = m_pSelector->itemData(nIndex, Qt::UserRole).toInt();
    if (QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance())
        pGateway->SetEnumerationNodePropertyValue("LUTSelector", value);
}

QVector<QPoint> QLUTWidget::TableFromCurve(const QVector<QPoint>& points, int nIndexMax, int nValueMax) {
    QVector<QPoint> table;
    if (nIndexMax <= 0 || nValueMax <= 0) return table;
    table.reserve(nIndexMax + 1);
    // Entry i takes the height of column i * 320 / indexMax: with indexMax 1023, entry 512 reads
    // column 160, a height of 160 with valueMax 4096 becomes 160 * 4096 / 320 = 2048, and entry
    // 1023 reads column 320.
    for (int i = 0; i <= nIndexMax; ++i) {
        const int column = lut::ToPlot(i, nIndexMax);
        // A curve shorter than the plot ends the table early, and an empty curve gives an empty
        // table, which the worker reports as failed.
        if (column >= points.size()) break;
        // Heights outside the plot are clamped to 0 or to valueMax.
        const int height = qBound(0, points[column].y(), lut::kPlotSize);
        table.append(QPoint(i, static_cast<int>(lut::FromPlot(height, nValueMax))));
    }
    return table;
}

void QLUTWidget::SetToCamera() {
    if (m_pThread->IsBusy()) return;
    QVector<QPoint> points;
    m_pDrawWidget->GetSettinngPoints(points);
    // Uses the maxima of the last UpdateLutInfo, so the table is sized to the table last read from
    // the camera.
    const QVector<QPoint> table = TableFromCurve(points, m_nIndexMax, m_nValueMax);
    EnableCameraButtons(false);
    emit SigEnableList(false);
    // The entries must be in the worker before it starts, since run reads them at once.
    m_pThread->SetPointerVector(table);
    m_pThread->StartTask(QLUTThread::kSetToCamera);
}

void QLUTWidget::OnFinishSetToCamera(bool bSucceeded) {
    if (bSucceeded)
        QFunction::ShowMessage(this, tr("Applied to camera successfully."), QString(), QString(), kInformation);
    else
        QFunction::ShowMessage(this, tr("Failed to apply to camera."), QString(), QString(), kError);
    EnableCameraButtons(true);
    // Reloads silently so the editor shows what the camera now holds; the worker cleared its busy
    // flag before this signal, so the start is accepted. This disables the camera buttons again
    // until the reload reports.
    UpdateFeatures();
    emit SigEnableList(true);
}

// ---------------------------------------------------------------- editor and file

void QLUTWidget::LineStyleChanged(int nStyle) {
    // Kept so later SetLUTInfo calls, after loads and imports, keep the chosen style.
    m_nLineStyle = nStyle;
    m_pDrawWidget->SetDrawLineChanged(nStyle);
}

void QLUTWidget::OnClearDraw() { m_pDrawWidget->ClearDraw(); }

void QLUTWidget::SaveToFile() {
    QVector<QPoint> points;
    m_pDrawWidget->GetSettinngPoints(points);
    // No curve yet (nothing loaded, nothing cleared): nothing a later import would take.
    if (points.size() != lut::kPoints) return;
    const QString path = QFileDialog::getSaveFileName(this, tr("Save as txt File"), QString(), tr("txt File (*.txt)"));
    // Any result other than kOk returns without a message.
    if (QLUTCurveFile::Write(path, points) != QLUTCurveFile::kOk) return;
    QFunction::ShowMessage(this, tr("Exporting to file completed."), QString(), QString(), kInformation);
}

void QLUTWidget::LoadFromFile() {
    const QString path = QFileDialog::getOpenFileName(this, tr("Open txt File"), QString(), tr("txt Files (*.txt)"));
    QVector<QPoint> points;
    const QLUTCurveFile::Result result = QLUTCurveFile::Read(path, points);
    // A file that can't be opened returns without a message; any other failure is reported as a
    // bad format.
    if (result == QLUTCurveFile::kCannotOpen) return;
    if (result != QLUTCurveFile::kOk) {
        QFunction::ShowMessage(this, tr("Failed to import file. Incorrect file format."), QString(), QString(), kError);
        return;
    }
    // The imported curve is scaled with the current maxima and reaches the camera only through a
    // later apply.
    m_pDrawWidget->SetLUTInfo(m_nIndexMax, m_nValueMax, points, m_nLineStyle);
    QFunction::ShowMessage(this, tr("Importing from file completed."), QString(), QString(), kInformation);
}
