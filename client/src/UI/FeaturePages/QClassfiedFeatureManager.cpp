/*
 * Holds the process-wide gateway that answers feature-name questions from the current camera's XML
 * description and relays typed reads, writes and stream controls to that camera. OnSetCameraID
 * copies the camera's description and indexes its elements by name under a write lock, while the
 * description queries take the read lock, so a lookup never meets a half-built index. Every camera
 * call goes through WithCamera, which looks the camera up through QCameraRef by id and returns a
 * fixed failure value when it is gone. Typed adds a refusal when no id is set (-1). StopPlay and
 * RecoverPlay share the paused flag and id, so a resume reaches the camera that was stopped.
 */
#include "QClassfiedFeatureManager.h"

#include <QReadLocker>
#include <QWriteLocker>

#include <cstring>
#include <new>

#include "QCamera.h"
#include "QCameraRef.h"
#include "QDescriptionElements.h"
#include "QPropertyComboBox.h"

// Instance creates this lazily; ReleaseInstance deletes it and resets it to null, so a later
// Instance builds a fresh gateway.
QClassfiedFeatureManager* lumo_pClassfiedFeatureManger = nullptr;

namespace {

// The text of the last child element of that tag.
QString LastChildText(const QDomElement& element, const char* pTag) {
    // Every child with the tag is visited and the last one's text is kept. No such child gives an
    // empty string, which the Check methods read as "no condition".
    QString text;
    for (QDomElement child = element.firstChildElement(pTag); !child.isNull(); child = child.nextSiblingElement(pTag))
        text = child.text();
    return text;
}

}  // namespace

QClassfiedFeatureManager* QClassfiedFeatureManager::Instance() {
    // With nothrow, a failed allocation makes Instance return null, which is why callers test the
    // pointer before use.
    if (!lumo_pClassfiedFeatureManger) lumo_pClassfiedFeatureManger = new (std::nothrow) QClassfiedFeatureManager();
    return lumo_pClassfiedFeatureManger;
}

void QClassfiedFeatureManager::ReleaseInstance() {
    delete lumo_pClassfiedFeatureManger;
    lumo_pClassfiedFeatureManger = nullptr;
}

void QClassfiedFeatureManager::OnSetCameraID(long lCameraID) {
    // The id is stored before the lookup, so typed calls aim at this id even when the camera is
    // not found and the early return leaves the previous index in place.
    m_lCameraID = lCameraID;
    QCameraRef camera(lCameraID);
    if (!camera.get()) return;
    QDomDocument doc;
    // The description is fetched into a local document before the write lock is taken, so readers
    // are not held up while the camera builds it.
    camera.get()->GetXMLDomDocument(doc);
    // Replacing the document, clearing the map and rebuilding it all happen under one write lock,
    // so a reader holding the read lock sees either the old index or the new one.
    QWriteLocker lock(&m_lockIndex);
    m_domDocument = doc;
    // Cleared first so that names only the previous camera had do not survive into the new index.
    m_mapDomElement.clear();
    QDomElement root = m_domDocument.documentElement();
    GenerateDomElementMap(root);
}

void QClassfiedFeatureManager::GenerateDomElementMap(QDomElement& element) {
    QDescriptionElements::IndexByName(element, m_mapDomElement);
}

template <class Fn, class R>
R QClassfiedFeatureManager::WithCamera(long lCameraID, R failure, Fn&& fn) {
    // The QCameraRef stays alive for the whole call of fn. R is deduced from failure, so fn must
    // return something convertible to it; the void relays below return 0 and pass 0 as failure for
    // that reason.
    QCameraRef camera(lCameraID);
    if (!camera.get()) return failure;
    return fn(camera.get());
}

template <class Fn>
bool QClassfiedFeatureManager::Typed(Fn&& fn) {
    // The atomic id is read once, so the -1 test and the lookup use the same value even if
    // OnSetCameraID changes it meanwhile.
    const long id = m_lCameraID;
    if (id == -1) return false;
    return WithCamera(id, false, fn);
}

bool QClassfiedFeatureManager::HasCurrentCamera() {
    // No -1 test here: the answer rests entirely on whether QCameraRef finds a camera for the
    // stored id.
    return WithCamera(m_lCameraID, false, [](QCamera*) { return true; });
}

// ---------------------------------------------------------------- typed access

bool QClassfiedFeatureManager::GetIntegerNodePropertyValue(char const* pName, long long* pValue) {
    return Typed([&](QCamera* c) { return c->GetIntegerNodePropertyValue(pName, pValue); });
}
bool QClassfiedFeatureManager::GetIntegerNodePropertyValue(char const* pName, long long* pValue, long long* pMax,
                                                           long long* pMin) {
    return Typed([&](QCamera* c) { return c->GetIntegerNodePropertyValue(pName, pValue, pMax, pMin); });
}
bool QClassfiedFeatureManager::GetFloatNodePropertyValue(char const* pName, float* pValue) {
    return Typed([&](QCamera* c) { return c->GetFloatNodePropertyValue(pName, pValue); });
}
bool QClassfiedFeatureManager::GetFloatNodePropertyValue(char const* pName, float* pValue, float* pMax, float* pMin) {
    return Typed([&](QCamera* c) { return c->GetFloatNodePropertyValue(pName, pValue, pMax, pMin); });
}
bool QClassfiedFeatureManager::GetEnumerationNodePropertyValue(char const* pName, int* pValue) {
    // The enumeration read passes nullptr and 0 for the camera call's two extra arguments.
    return Typed([&](QCamera* c) { return c->GetEnumerationNodePropertyValue(pName, pValue, nullptr, 0); });
}
bool QClassfiedFeatureManager::GetBooleanNodePropertyValue(char const* pName, int* pValue) {
    return Typed([&](QCamera* c) { return c->GetBooleanNodePropertyValue(pName, pValue); });
}
bool QClassfiedFeatureManager::GetStringRegNodePropertyValue(char const* pName, char* pValue, int nSize) {
    return Typed([&](QCamera* c) { return c->GetStringRegNodePropertyValue(pName, pValue, nSize); });
}
bool QClassfiedFeatureManager::GetStringRegNodePropertyValue(char const* pName, char* pValue, int nSize,
                                                             int* pMaxLength) {
    return Typed([&](QCamera* c) { return c->GetStringRegNodePropertyValue(pName, pValue, nSize, pMaxLength); });
}
bool QClassfiedFeatureManager::SetIntegerNodePropertyValue(char const* pName, long long nValue) {
    return Typed([&](QCamera* c) { return c->SetIntegerNodePropertyValue(pName, nValue); });
}
bool QClassfiedFeatureManager::SetCommandNodePropertyValue(char const* pName) {
    return Typed([&](QCamera* c) { return c->SetCommandNodePropertyValue(pName); });
}
bool QClassfiedFeatureManager::SetFloatNodePropertyValue(char const* pName, float fValue) {
    return Typed([&](QCamera* c) { return c->SetFloatNodePropertyValue(pName, fValue); });
}
bool QClassfiedFeatureManager::SetEnumerationNodePropertyValue(char const* pName, int nValue) {
    return Typed([&](QCamera* c) { return c->SetEnumerationNodePropertyValue(pName, nValue); });
}
bool QClassfiedFeatureManager::SetBooleanNodePropertyValue(char const* pName, int nValue) {
    return Typed([&](QCamera* c) { return c->SetBooleanNodePropertyValue(pName, nValue); });
}
bool QClassfiedFeatureManager::SetStringRegNodePropertyValue(char const* pName, char const* pValue) {
    return Typed([&](QCamera* c) { return c->SetStringRegNodePropertyValue(pName, pValue); });
}

// ---------------------------------------------------------------- relays

char const* QClassfiedFeatureManager::GetLastErrorRemark(char* pBuffer, int nSize) {
    // With no id the result is an empty literal, but with an id whose camera is gone it is null,
    // so callers must handle both.
    if (m_lCameraID == -1) return "";
    return WithCamera(m_lCameraID, static_cast<char const*>(nullptr),
                      [&](QCamera* c) -> char const* { return c->GetLastErrorRemark(pBuffer, nSize); });
}

bool QClassfiedFeatureManager::IsShotting() {
    return WithCamera(m_lCameraID, false, [](QCamera* c) { return c->IsShotting(); });
}

int QClassfiedFeatureManager::StopPlay() {
    const long id = m_lCameraID;
    return WithCamera(id, -1, [&](QCamera* c) {
        // Not shooting returns 0 without touching m_bPaused, so a later RecoverPlay does nothing.
        if (!c->IsShotting()) return 0;
        const int nRet = c->StopGettingFrame();
        // The pause is recorded only when StopGettingFrame returns 0; a missing camera gives -1.
        if (nRet == 0) {
            m_bPaused = true;
            m_lPausedCameraID = id;
        }
        return nRet;
    });
}

int QClassfiedFeatureManager::RecoverPlay() {
    // Nothing was paused: 0, and no camera is contacted.
    if (!m_bPaused) return 0;
    // Resume the camera that was paused, whichever is current now.
    return WithCamera(m_lPausedCameraID, -1, [&](QCamera* c) {
        const int nRet = c->OnStartGettingFrame(false);
        // The pause state is cleared only on success, so a failed resume can be retried against
        // the same camera.
        if (nRet == 0) {
            m_bPaused = false;
            m_lPausedCameraID = -1;
        }
        return nRet;
    });
}

int QClassfiedFeatureManager::GetOptimalPacketSize() {
    // 0 stands for "no camera".
    return WithCamera(m_lCameraID, 0, [](QCamera* c) { return c->GetCheckPacketSize(); });
}

bool QClassfiedFeatureManager::IsBayerFrame() {
    return WithCamera(m_lCameraID, false, [](QCamera* c) { return c->IsBayerFrame(); });
}

int QClassfiedFeatureManager::GetBayerInterpolation() {
    return WithCamera(m_lCameraID, 0, [](QCamera* c) { return c->GetBayerInterpolation(); });
}

void QClassfiedFeatureManager::SetBayerInterpolation(int nMethod) {
    // The 0 returned here only gives WithCamera a return type; the setter's own outcome is not
    // reported.
    WithCamera(m_lCameraID, 0, [&](QCamera* c) { c->SetBayerInterpolation(nMethod); return 0; });
}

void QClassfiedFeatureManager::SetBayerWbMode(_BAYER_WB_MODE_ eMode) {
    WithCamera(m_lCameraID, 0, [&](QCamera* c) { c->SetBayerWbMode(eMode); return 0; });
}

void QClassfiedFeatureManager::GetBayerWb(_LM_WHITE_BALANCE_PARAM_& stParam) {
    WithCamera(m_lCameraID, 0, [&](QCamera* c) { c->GetBayerWb(stParam); return 0; });
}

void QClassfiedFeatureManager::SetBayerWb(const _LM_WHITE_BALANCE_PARAM_& stParam) {
    WithCamera(m_lCameraID, 0, [&](QCamera* c) { c->SetBayerWb(stParam); return 0; });
}

void QClassfiedFeatureManager::OnTriggerModeChanged(int nMode) {
    WithCamera(m_lCameraID, 0, [&](QCamera* c) { c->SetTriggerMode(nMode); return 0; });
}

void QClassfiedFeatureManager::SetAutoSoftwareTrig(bool bEnable, unsigned int nInterval) {
    WithCamera(m_lCameraID, 0, [&](QCamera* c) { c->SetAutoSoftwareTrig(bEnable, nInterval); return 0; });
}

void QClassfiedFeatureManager::GetAutoSoftwareTrig(bool& bEnable, unsigned int& nInterval) {
    WithCamera(m_lCameraID, 0, [&](QCamera* c) { c->GetAutoSoftwareTrig(bEnable, nInterval); return 0; });
}

void QClassfiedFeatureManager::ExcuteAutoSoftwareTrigger() {
    WithCamera(m_lCameraID, 0, [](QCamera* c) { c->OnTimerSoftwareTrig(); return 0; });
}

int QClassfiedFeatureManager::GetCamSacnType() {
    // -1 when the camera is gone, 0 when the DeviceScanType read fails, otherwise the read value;
    // a failed read cannot be told from a value of 0.
    return WithCamera(m_lCameraID, -1, [](QCamera* c) {
        int value = 0;
        return c->GetEnumerationNodePropertyValue("DeviceScanType", &value, nullptr, 0) ? value : 0;
    });
}

// ---------------------------------------------------------------- description

bool QClassfiedFeatureManager::FindElement(const QString& strName, QDomElement& element) {
    // The caller must hold m_lockIndex. The element copied out is a QDomElement handle to the
    // indexed node; an unknown name or a null stored element gives false.
    auto it = m_mapDomElement.constFind(strName);
    if (it == m_mapDomElement.constEnd()) return false;
    element = it.value();
    return !element.isNull();
}

bool QClassfiedFeatureManager::GetDomElementNode(QString strName, QDomElement& element) {
    // Read lock only: any number of readers can look up at once, but not during a rebuild.
    QReadLocker lock(&m_lockIndex);
    return FindElement(strName, element);
}

bool QClassfiedFeatureManager::ReferenceHolds(const QString& strRef) {
    return Typed([&](QCamera* c) {
        long long value = 0;
        // The reference names an integer node and holds when that node reads successfully and is
        // nonzero. The Latin-1 temporary lives to the end of the full expression, so its data
        // stays valid for the call.
        return c->GetIntegerNodePropertyValue(strRef.toLatin1().constData(), &value) && value != 0;
    });
}

bool QClassfiedFeatureManager::CheckFeatureImplemented(QString strRef) {
    // An empty reference means the feature is unconditionally implemented, e.g. an element with no
    // pIsImplemented child.
    if (strRef.isEmpty()) return true;
    return HasCurrentCamera() && ReferenceHolds(strRef);
}

// Availability is tested exactly like implementation: empty means yes, otherwise the referenced
// node must be nonzero.
bool QClassfiedFeatureManager::CheckFeatureAvailable(QString strRef) { return CheckFeatureImplemented(strRef); }

bool QClassfiedFeatureManager::CheckFeatureLocked(QString strRef) {
    // Here an empty reference means not locked, the opposite default from implemented and
    // available.
    if (strRef.isEmpty()) return false;
    return HasCurrentCamera() && ReferenceHolds(strRef);
}

bool QClassfiedFeatureManager::IsFeatureSupport(QString strName) {
    QReadLocker lock(&m_lockIndex);
    QDomElement element;
    if (!FindElement(strName, element)) return false;
    // Example: no pIsImplemented and a pIsAvailable naming a node that reads 0 gives true &&
    // false, so the feature is unsupported. Camera reads run while the read lock is held.
    const QString implemented = LastChildText(element, "pIsImplemented");
    const QString available = LastChildText(element, "pIsAvailable");
    return CheckFeatureImplemented(implemented) && CheckFeatureAvailable(available);
}

bool QClassfiedFeatureManager::IsFeatureLocked(QString strName) {
    QReadLocker lock(&m_lockIndex);
    QDomElement element;
    if (!FindElement(strName, element)) return false;
    return CheckFeatureLocked(LastChildText(element, "pIsLocked"));
}

bool QClassfiedFeatureManager::GetPincNode(QString strName, int& nInc) {
    // The camera is looked up before the lock and held by QCameraRef for the whole call, which
    // keeps the raw pointer captured below valid.
    QCameraRef camera(m_lCameraID);
    if (!camera.get()) return false;
    QReadLocker lock(&m_lockIndex);
    QDomElement element;
    if (!FindElement(strName, element)) return false;
    QCamera* pCamera = camera.get();
    // nInc is produced by QDescriptionElements::Increment, which reads whatever integer nodes it
    // needs through the lambda.
    return QDescriptionElements::Increment(
        element,
        [pCamera](const char* pName, long long* pValue) { return pCamera->GetIntegerNodePropertyValue(pName, pValue); },
        nInc);
}

void QClassfiedFeatureManager::UpdateEnumerationNode(QPropertyComboBox* pCombo, QString strName) {
    // Nothing is added without a combo or a current camera.
    if (!pCombo || !HasCurrentCamera()) return;
    QReadLocker lock(&m_lockIndex);
    QDomElement element;
    if (!FindElement(strName, element)) return;
    QString implemented;
    // One pass over the children: each EnumEntry is offered to the combo as it is met, and the
    // last pIsImplemented text is remembered.
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        if (tag == QLatin1String("EnumEntry"))
            AddEnumerationEntry(pCombo, &child);
        else if (tag == QLatin1String("pIsImplemented"))
            implemented = child.text();
    }
    // This test comes after the entries were added, so an unimplemented feature leaves its entries
    // in the combo but sets no selection.
    if (!CheckFeatureImplemented(implemented)) return;
    // The node is read by its Name attribute; the Latin-1 bytes are kept in a local so they
    // outlive the lambda's calls.
    const QByteArray name = element.attribute("Name").toLatin1();
    Typed([&](QCamera* c) {
        GenApi_3_0::_EAccessMode mode = GenApi_3_0::_UndefinedAccesMode;
        if (!c->GetBaseNodeAccessMode(name.constData(), mode)) return false;
        // Only write-only, read-only and read-write modes go on to read the value; any other mode
        // leaves the combo's selection as it was.
        if (mode != GenApi_3_0::WO && mode != GenApi_3_0::RO && mode != GenApi_3_0::RW) return false;
        int value = 0;
        if (!c->GetEnumerationNodePropertyValue(name.constData(), &value, nullptr, 0)) return false;
        pCombo->SetCurrentSel(QVariant(value));
        return true;
    });
}

void QClassfiedFeatureManager::AddEnumerationEntry(QPropertyComboBox* pCombo, QDomElement* pEntry) {
    if (!pCombo || !pEntry) return;
    const QString name = pEntry->attribute("Name");
    QString display, implemented, available, locked;
    int value = 0;
    for (QDomElement child = pEntry->firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        // A missing DisplayName falls back to the Name attribute below; a missing or unparsable
        // Value leaves 0.
        if (tag == QLatin1String("DisplayName")) display = child.text();
        else if (tag == QLatin1String("Value")) value = QString2Int(child.text());
        else if (tag == QLatin1String("pIsImplemented")) implemented = child.text();
        else if (tag == QLatin1String("pIsAvailable")) available = child.text();
        else if (tag == QLatin1String("pIsLocked")) locked = child.text();
    }
    // An entry is added only when implemented, available, not locked and a camera is present; the
    // checks stop at the first failure.
    if (CheckFeatureImplemented(implemented) && CheckFeatureAvailable(available) && !CheckFeatureLocked(locked) &&
        HasCurrentCamera())
        pCombo->AddItem(display.isEmpty() ? name : display, value);
}

int QClassfiedFeatureManager::QString2Int(QString strValue) {
    bool ok = false;
    // Any string containing "0x" is parsed in base 16, otherwise base 10; a failed parse gives 0,
    // e.g. "12" gives 12 and "abc" gives 0.
    const int value = strValue.contains("0x") ? strValue.toInt(&ok, 16) : strValue.toInt(&ok, 10);
    return ok ? value : 0;
}
