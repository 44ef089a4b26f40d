// Values into the editors, the user's edits out to the camera, and the re-reads that follow.
#include "QFeaturesWidget.h"

#include "QCameraRef.h"
#include "QFunction.h"
#include "QGetFeaturesThread.h"

#include "QImageButton.h"
#include "QLineEditEx.h"
#include "QLoadingDlg.h"
#include "QPropertyComboBox.h"
#include "QPropertyPushButton.h"
#include "QTreeWidgetEx.h"
#include "QTreeWidgetItemEx.h"

#include <QLocale>
#include <QTimer>

namespace {

// Camera text fields are fixed-size and may lack a terminator. qstrnlen stops at nSize, so a
// 16-byte field with no zero byte yields 16 characters and nothing past the field is read.
QString TextOf(const unsigned char* pText, int nSize)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(pText), int(qstrnlen(reinterpret_cast<const char*>(pText), nSize)));
}

// The details of a value the camera refused.
QString RefusedValueText(const QString& strNodeName, const QString& strValue, const QString& strError)
{
    return QStringLiteral("Node '%1':failed to save value '%2'. %3")
        .arg(QFeatureDescIndex::Shown(strNodeName), strValue, strError);
}
}  // namespace

// If the reader thread is idle, the request goes straight to it, and it starts only if
// SetThreadInfo accepts it. If the thread is busy, the request is folded into the pending state
// that StartPendingRead replays when the thread finishes.
void QFeaturesWidget::UpdateFeatures(_FEATURES_UPDATE_TYPE_ eType, QString strName)
{
    if (!m_pGetFeaturesThread)
        return;
    const QList<QString> listInvalidator = GetFeatureInvalidatorList(strName);
    // A request while a read runs waits for it instead of being lost.
    if (m_pGetFeaturesThread->IsBusy() || m_pGetFeaturesThread->isRunning()) {
        if (eType == FEATURES_UPDATE_ALL)
            m_bPendingAll = true;
        m_bPendingSome = true;  // the favorites come with any read, even with no names
        // A TLPARAMS request queues the names in TLParamsLockedList, and an INVALIDATED request
        // queues those invalidated by strName. Names already queued are not added twice.
        if (eType != FEATURES_UPDATE_ALL)
            for (const QString& s : eType == FEATURES_UPDATE_INVALIDATED ? listInvalidator : TLParamsLockedList())
                if (!m_listPendingNames.contains(s))
                    m_listPendingNames.append(s);
        return;
    }
    if (m_pGetFeaturesThread->SetThreadInfo(m_lCameraID, m_index.ElementMap(), eType, m_mapFeatureItems,
                                            m_mapFavoriteItems, listInvalidator, TLParamsLockedList()))
        m_pGetFeaturesThread->start();
}

// A pending full read wins and discards the queued names, since it covers them. Otherwise the
// queued names are read as one INVALIDATED batch. SigFeaturesUpdated is emitted only once nothing
// is left pending.
void QFeaturesWidget::StartPendingRead()
{
    if (m_bPendingAll) {
        m_bPendingAll = m_bPendingSome = false;
        m_listPendingNames.clear();
        UpdateFeatures(FEATURES_UPDATE_ALL, QString());
        return;
    }
    if (m_bPendingSome) {
        // The list is copied before the member is cleared, so the batch keeps its names.
        const QList<QString> listNames = m_listPendingNames;
        m_bPendingSome = false;
        m_listPendingNames.clear();
        if (m_pGetFeaturesThread->SetThreadInfo(m_lCameraID, m_index.ElementMap(), FEATURES_UPDATE_INVALIDATED,
                                                m_mapFeatureItems, m_mapFavoriteItems, listNames,
                                                TLParamsLockedList()))
            m_pGetFeaturesThread->start();
        return;
    }
    emit SigFeaturesUpdated();
}

void QFeaturesWidget::OnUpdateFeatureThreadFinished()
{
    if (m_pGetFeaturesThread)
        StartPendingRead();
}

// Merges the values in. A key already present takes the new value.
void QFeaturesWidget::OnNodeValues(QVariantMap mapValues)
{
    for (auto it = mapValues.constBegin(); it != mapValues.constEnd(); ++it)
        m_mapNodeValues.insert(it.key(), it.value());
}

// Routes the value to the updater for the node's tag. A tag with no updater, other than Category,
// hides its item and marks it Invisible.
void QFeaturesWidget::OnUpdateFeatures(QString strName, QVariant dataVar, bool bFavorites)
{
    if (m_pTimerFitColumns)
        m_pTimerFitColumns->start();  // a new editor, a display name or a hidden row
    const _FEATURE_VALUE_ value = dataVar.value<_FEATURE_VALUE_>();
    QDomElement element;
    if (!m_index.GetDomElementNode(strName, element))
        return;
    const QString strTag = element.tagName();
    const auto eMode = static_cast<GenApi_3_0::_EAccessMode>(value.nAccessMode);
    if (strTag == QLatin1String("Boolean")) {
        UpdateBooleanNode(&element, eMode, value.bBoolValue, bFavorites);
    } else if (strTag == QLatin1String("Command")) {
        UpdateCommandNode(&element, eMode, bFavorites);
    } else if (strTag == QLatin1String("Integer")) {
        UpdateIntegerNode(&element, eMode, value.nIntValue, value.nIntMax, value.nIntMin, bFavorites);
    } else if (strTag == QLatin1String("Enumeration")) {
        UpdateEnumerationNode(&element, eMode, value.nEnumValue, bFavorites);
    } else if (strTag == QLatin1String("Float")) {
        UpdateFloatNode(&element, eMode, value.fFloatValue, value.fFloatMax, value.fFloatMin, bFavorites);
    } else if (strTag == QLatin1String("StringReg")) {
        // The local copy has its last byte forced to zero, so the string reader stops inside the
        // buffer even if the thread filled it completely.
        char chText[sizeof(value.chStringValue)];
        memcpy(chText, value.chStringValue, sizeof(chText));
        chText[sizeof(chText) - 1] = 0;
        UpdateStringRegNode(&element, eMode, chText, value.nStringMaxLength, bFavorites);
    } else if (strTag == QLatin1String("IntReg")) {
        UpdateIntRegNode(&element, eMode, bFavorites);
    } else if (strTag != QLatin1String("Category")) {
        if (QTreeWidgetItemEx* pItem = GetItemByName(element.attribute(QStringLiteral("Name")), bFavorites)) {
            pItem->SetVisibility(QStringLiteral("Invisible"));
            pItem->setHidden(true);
        }
    }
}

void QFeaturesWidget::OnUpdateFeatureThreadStart()
{
    // Any dialog left from an earlier read is deleted before a new one is made.
    delete m_pLoadingDlg.data();
    m_pLoadingDlg = new QLoadingDlg(m_pTreeFeatures);
    // The dialog is placed off-screen at 1 by 1 pixel. exec() then runs a nested event loop,
    // blocking user input until OnUpdateFeatureThreadEnd calls done(0).
    m_pLoadingDlg->setGeometry(4000, 4000, 1, 1);
    m_pLoadingDlg->exec();
}

void QFeaturesWidget::OnUpdateFeatureThreadEnd()
{
    if (!m_pLoadingDlg)
        return;
    QLoadingDlg* pDlg = m_pLoadingDlg.data();
    // The member is cleared before done(0), so a Start that runs in the meantime cannot delete
    // this dialog while its exec() is still running.
    m_pLoadingDlg = nullptr;
    pDlg->done(0);
    pDlg->deleteLater();  // its exec() may still be on the stack
}

void QFeaturesWidget::OnBtnRefresh()
{
    if (!m_pBtnRefresh)
        return;
    // The button stays disabled until the 10 ms timer fires and OnTimerRefreshFinished enables it
    // again. An active search is applied again to the refreshed tree.
    m_pBtnRefresh->setEnabled(false);
    RefreshFeatures();
    m_pTimerRefresh->start(10);
    if (m_pEditSearch && !m_strSearchText.isEmpty())
        OnFeaturesSearch(m_strSearchText);
}

void QFeaturesWidget::OnTimerRefreshFinished()
{
    m_pTimerRefresh->stop();
    if (m_pBtnRefresh)
        m_pBtnRefresh->setEnabled(true);
}

// Sets the root item's caption, marks leaf items as features again, then asks for a full re-read.
// If there is no camera, or if reading a remote camera's device info fails, it returns before the
// re-read.
void QFeaturesWidget::RefreshFeatures()
{
    if (m_pRootItem) {
        QCameraRef camera(m_lCameraID);
        if (!camera)
            return;
        if (camera->GetRemoteCamera()) {
            _LM_CC_DEVICE_INFO_ stInfo = {};
            camera->GetLMCCDevInfo(stInfo);
            void* hHandle = nullptr;
            // A temporary handle is opened only to query the GigE device info. It is destroyed
            // before the result is checked, so a failed query does not keep it open.
            if (LM_CC_CreateHandleWithoutLog(&hHandle, &stInfo) != 0 || !hHandle)
                return;
            const int nResult = LM_CC_GetDeviceInfo(hHandle, &stInfo);
            LM_CC_DestroyHandle(hHandle);
            if (nResult != 0)
                return;
            const _LM_CC_GIGE_DEVICE_INFO_& gige = stInfo.SpecialInfo.stGigEInfo;
            // The user-defined name is preferred. When it is empty, maker and model are joined
            // with a space, and the serial is added in parentheses, giving "maker model (serial)".
            QString strName = TextOf(gige.chUserDefinedName, sizeof(gige.chUserDefinedName));
            if (strName.isEmpty())
                strName = QStringLiteral("%1 %2").arg(TextOf(gige.chManufacturerName, sizeof(gige.chManufacturerName)),
                                                      TextOf(gige.chModelName, sizeof(gige.chModelName)));
            m_pRootItem->setText(0, QStringLiteral("%1 (%2)").arg(
                                        strName, TextOf(gige.chSerialNumber, sizeof(gige.chSerialNumber))));
        } else {
            m_pRootItem->setText(0, camera.Name(true));
        }
        m_pRootItem->setExpanded(true);
        m_pRootItem->SetParentItem(nullptr);
        m_pRootItem->setData(0, Qt::UserRole, FEATURE_ITEM_CATEGORY);
    }
    QDomElement element;
    // Restores the FEATURE_ITEM_FEATURE role on leaf children whose node is in the index, since
    // the context menu's choice of actions depends on that role.
    for (QTreeWidgetItemEx* pItem : qAsConst(m_mapFeatureItems))
        for (int i = 0; i < pItem->childCount(); ++i) {
            auto* pChild = static_cast<QTreeWidgetItemEx*>(pItem->child(i));
            const QString strName = pChild->GetXMLNodeName();
            if (!strName.isEmpty() && pChild->childCount() == 0 && m_index.GetDomElementNode(strName, element))
                pChild->setData(0, Qt::UserRole, FEATURE_ITEM_FEATURE);
        }
    UpdateFeatures(FEATURES_UPDATE_ALL, QString());
}

void QFeaturesWidget::OnCameraStartShot()
{
    if (!m_pTreeFeatures)
        return;
    // m_bShotStopped tells OnCommandNodeBtnClicked to skip the next AcquisitionStart click.
    // Starting or stopping a shot changes the locked transport-layer parameters, so those are read
    // again.
    m_bShotStopped = false;
    UpdateFeatures(FEATURES_UPDATE_TLPARAMS, QString());
}

void QFeaturesWidget::OnCameraStopShot()
{
    if (!m_pTreeFeatures)
        return;
    m_bShotStopped = true;
    UpdateFeatures(FEATURES_UPDATE_TLPARAMS, QString());
}

void QFeaturesWidget::OnTriggerModeChanged(int nMode)
{
    QCameraRef camera(m_lCameraID);
    if (camera)
        camera->SetTriggerMode(nMode);
}

// The timer is one-shot. Several edits inside its interval restart it, and only the last edited
// feature's invalidated nodes are read.
void QFeaturesWidget::OnTimeInvalidaterFeaturesUpdate()
{
    m_pTimerInvalidate->stop();
    UpdateFeatures(FEATURES_UPDATE_INVALIDATED, m_strLastSetFeature);
}

void QFeaturesWidget::UpdateFeatureOnSetFailed(QString strFeatureName)
{
    UpdateFeatures(FEATURES_UPDATE_INVALIDATED, strFeatureName);
}

// Returns an empty string when there is no camera or no remark.
QString QFeaturesWidget::CameraLastError()
{
    QCameraRef camera(m_lCameraID);
    char chError[512] = {};
    if (!camera || !camera->GetLastErrorRemark(chError, sizeof(chError)))
        return QString();
    return QString::fromUtf8(chError);  // it may quote a text written as UTF-8
}

void QFeaturesWidget::ReportSetFailure(const QString& strDetails)
{
    QFunction::ShowMessage(MessageParent(), QStringLiteral("Failed to set the attribute value."), strDetails,
                           QString(), 1);
}

void QFeaturesWidget::OnIntegerNodeValueChanged(QString strNodeName, qlonglong nValue)
{
    QCameraRef camera(m_lCameraID);
    if (!camera || strNodeName.isEmpty())
        return;
    m_strLastSetFeature = strNodeName;
    // With a measured best size of 1500, a value of 2100 (more than 2000) or 900 (less than 1000)
    // brings up the recommendation, while 1800 does not. No recommendation is shown while
    // shooting.
    if (strNodeName == QLatin1String("GevSCPSPacketSize") || strNodeName == QLatin1String("DeviceStreamChannelPacketSize")) {
        // Without a measured size (-1) there is nothing to recommend.
        const int nBest = camera->GetCheckPacketSize();
        if (nBest >= 0 && (nValue > nBest + 500 || nValue < nBest - 500) && !camera->IsShotting())
            QFunction::ShowMessage(MessageParent(), QStringLiteral("Recommended value: %1").arg(nBest), QString(),
                                   QString(), 2);
    }
    const QByteArray name = strNodeName.toLatin1();
    if (camera->SetIntegerNodePropertyValue(name.constData(), nValue)) {
        m_pTimerInvalidate->start(100);
        return;
    }
    // While shooting, the failure dialog is suppressed, but the node is still read again so the
    // editor shows the camera's real value.
    if (!camera->IsShotting())
        ReportSetFailure(RefusedValueText(strNodeName, QString::number(nValue), CameraLastError()));
    UpdateFeatureOnSetFailed(strNodeName);
}

void QFeaturesWidget::OnFloatNodeValueChanged(QString strNodeName, double fValue)
{
    QCameraRef camera(m_lCameraID);
    if (!camera || strNodeName.isEmpty())
        return;
    m_strLastSetFeature = strNodeName;
    const QByteArray name = strNodeName.toLatin1();
    // SigUpdateTargetFrameRate is emitted only when the camera accepted the frame rate.
    if (camera->SetFloatNodePropertyValue(name.constData(), fValue)) {
        if (strNodeName == QLatin1String("AcquisitionFrameRate"))
            emit SigUpdateTargetFrameRate();
        m_pTimerInvalidate->start(100);
        return;
    }
    if (!camera->IsShotting())
        ReportSetFailure(RefusedValueText(strNodeName, QString::number(fValue, 'g', QLocale::FloatingPointShortest),
                                          CameraLastError()));
    UpdateFeatureOnSetFailed(strNodeName);
}

void QFeaturesWidget::OnEnumerationNodeValueChanged(QString strNodeName, int nValue, QPropertyComboBox* pCommbo)
{
    if (!pCommbo)
        return;
    // The combo box is disabled as soon as a choice is made.
    pCommbo->setEnabled(false);
    m_strLastSetFeature = strNodeName;
    QCameraRef camera(m_lCameraID);
    if (!camera || strNodeName.isEmpty())
        return;
    const bool bTriggerMode = strNodeName == QLatin1String("TriggerMode");
    // Switching trigger mode off (0) reaches the camera before the node is written. Switching it
    // on (1) is applied only after a successful write, 500 ms later.
    if (bTriggerMode && nValue == 0) {
        OnTriggerModeChanged(0);
        emit SigTriggerModeChanged();
    }
    const QByteArray name = strNodeName.toLatin1();
    if (!camera->SetEnumerationNodePropertyValue(name.constData(), nValue)) {
        ReportSetFailure(RefusedValueText(strNodeName, QString::number(nValue), CameraLastError()));
        UpdateFeatureOnSetFailed(strNodeName);
        return;
    }
    if (strNodeName == QLatin1String("AcquisitionMode"))
        emit SigAcquisitionModeChanged();
    if (strNodeName == QLatin1String("ImageCompressionMode"))
        emit SigCompressionModeChanged();
    if (bTriggerMode && nValue == 1) {
        // The camera needs 500 ms before the new mode holds; wait on a timer, not on the GUI thread.
        QTimer::singleShot(500, this, [this] {
            OnTriggerModeChanged(1);
            emit SigTriggerModeChanged();
            m_pTimerInvalidate->start(300);
        });
        return;
    }
    m_pTimerInvalidate->start(300);
}

// Unlike the integer and float handlers, a refused value is reported even while shooting.
void QFeaturesWidget::OnBooleanNodeValueChanged(QString strNodeName, int nValue, QPropertyComboBox*)
{
    QCameraRef camera(m_lCameraID);
    if (!camera || strNodeName.isEmpty())
        return;
    m_strLastSetFeature = strNodeName;
    // Entry 0 is "True", entry 1 "False".
    const int nWrite = nValue == 0 ? 1 : nValue == 1 ? 0 : nValue;
    const QByteArray name = strNodeName.toLatin1();
    if (camera->SetBooleanNodePropertyValue(name.constData(), nWrite)) {
        m_pTimerInvalidate->start(100);
        return;
    }
    ReportSetFailure(RefusedValueText(strNodeName, QString::number(nWrite), CameraLastError()));
    UpdateFeatureOnSetFailed(strNodeName);
}

void QFeaturesWidget::OnStringRegNodeValueChanged(QString strNodeName, QString strValue)
{
    QCameraRef camera(m_lCameraID);
    if (!camera || strNodeName.isEmpty())
        return;
    m_strLastSetFeature = strNodeName;
    // The camera gets what the editor shows, in the encoding the tree reads it back in.
    const QByteArray text = strValue.toUtf8();
    const QByteArray name = strNodeName.toLatin1();
    // Longer text would be cut mid-character; it is refused instead.
    if (text.size() <= 256 && camera->SetStringRegNodePropertyValue(name.constData(), text.constData())) {
        m_pTimerInvalidate->start(100);
        return;
    }
    const QString strError = text.size() > 256 ? QStringLiteral("The text is longer than 256 bytes.") : CameraLastError();
    ReportSetFailure(RefusedValueText(strNodeName, strValue, strError));
    UpdateFeatureOnSetFailed(strNodeName);
}

void QFeaturesWidget::OnCommandNodeBtnClicked(QString strNodeName, QPropertyPushButton* pCommandBtn)
{
    if (!pCommandBtn)
        return;
    // m_bShotStopped acts once: it is cleared here, so the next AcquisitionStart click is
    // executed.
    if (m_bShotStopped && strNodeName == QLatin1String("AcquisitionStart")) {
        // Not executed and nothing read again: the button, disabled by its click, is usable again.
        m_bShotStopped = false;
        pCommandBtn->setEnabled(true);
        return;
    }
    pCommandBtn->setEnabled(false);
    m_strLastSetFeature = strNodeName;
    QCameraRef camera(m_lCameraID);
    if (!camera || strNodeName.isEmpty())
        return;
    const QByteArray name = strNodeName.toLatin1();
    if (!camera->SetCommandNodePropertyValue(name.constData())) {
        ReportSetFailure(QStringLiteral("Node '%1': Execution failed. %2")
                             .arg(QFeatureDescIndex::Shown(strNodeName), CameraLastError()));
        UpdateFeatureOnSetFailed(strNodeName);
        return;
    }
    // A successful DeviceReset is followed by a notice that the camera reboots and must be
    // reconnected.
    if (strNodeName == QLatin1String("DeviceReset"))
        QFunction::ShowMessage(m_pTreeFeatures, QStringLiteral("The camera will reboot. Please reconnect the\ncamera later."),
                               QString(), QString(), 0);
    m_pTimerInvalidate->start(100);
}
