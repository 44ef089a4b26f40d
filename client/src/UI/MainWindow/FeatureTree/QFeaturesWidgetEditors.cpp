// The editors in the value column, rebuilt from every value report.
#include "QFeaturesWidget.h"

#include "QCameraRef.h"

#include "QIntegerParamSetCtrl.h"
#include "QKitStyle.h"
#include "QLineEditEx.h"
#include "QPropertyComboBox.h"
#include "QPropertyLineEdit.h"
#include "QPropertyPushButton.h"
#include "QTreeWidgetEx.h"
#include "QTreeWidgetItemEx.h"

#include <memory>

// Per-build state passed from BeginEditor to the type-specific builder and on to FinishEditor. It
// is created on the builder's stack, so the camera reference it holds lasts until the builder
// returns.
struct QFeaturesWidget::EditorContext
{
    // Set only when the builder asks for the camera; BeginEditor returns false when the reference
    // tests false, so no editor is built without an open camera.
    std::unique_ptr<QCameraRef> camera;
    QTreeWidgetItemEx* pItem = nullptr;
    QString strName;
    QString strDisplay;
    // The references named by the element's pIsImplemented, pIsAvailable and pIsLocked children,
    // empty when a child is absent; they are handed to IsFeatureImplemented, IsFeatureAvailable
    // and IsFeatureLocked.
    QString strImplemented, strAvailable, strLocked;
    // Defaults until BeginEditor reads otherwise: available, unlocked and writable. An IntReg
    // build never changes them.
    bool bAvailable = true;
    bool bLocked = false;
    bool bReadOnly = false;
    bool bFavorite = false;
};

namespace {

// Stores the visibility "Invisible" on the item as well as hiding it.
void HideInvisible(QTreeWidgetItemEx* pItem)
{
    pItem->SetVisibility(QStringLiteral("Invisible"));
    pItem->setHidden(true);
}

}  // namespace

// Returns true when the builder should go on and make an editor. On the way it clears the item's
// old editor, text and data, reads the element's children into the item and ctx, and sorts the
// feature by implementation and access mode. A false return leaves nothing in the value column,
// except the "<error!>" text for NA.
bool QFeaturesWidget::BeginEditor(QDomElement* pElement, GenApi_3_0::_EAccessMode eMode, bool bFavorite,
                                  bool bNeedCamera, EditorContext& ctx,
                                  const std::function<void(const QDomElement&)>& onChild)
{
    // The camera is tested before the item is touched, so with no open camera the previous editor
    // stays in place.
    if (bNeedCamera) {
        ctx.camera = std::make_unique<QCameraRef>(m_lCameraID);
        if (!*ctx.camera)
            return false;
    }
    if (!pElement || pElement->isNull() || !m_pTreeFeatures || !m_pComboUserLevel || !m_pEditSearch)
        return false;
    ctx.bFavorite = bFavorite;
    ctx.strName = pElement->attribute(QStringLiteral("Name"));
    ctx.pItem = GetItemByName(ctx.strName, bFavorite);
    if (!ctx.pItem)
        return false;
    QTreeWidgetItemEx* pItem = ctx.pItem;
    // Drops the previous editor, which the tree deletes, so a rebuild replaces the editor rather
    // than stacking a second one.
    m_pTreeFeatures->removeItemWidget(pItem, 1);
    pItem->setText(1, QString());
    pItem->ResetData();
    // An IntReg leaves here. No child is read and neither implementation nor access mode is
    // checked, so its name, tool tip and visibility stay as they were.
    if (!bNeedCamera)
        return true;  // an IntReg reads nothing more

    // onChild sees every child, including the tags handled here, so a builder can gather its own
    // tags (Representation, EnumEntry…) in the same pass.
    for (QDomElement child = pElement->firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString strTag = child.tagName();
        if (strTag == QLatin1String("DisplayName")) {
            ctx.strDisplay = child.text();
            pItem->setText(0, QFeatureDescIndex::Shown(ctx.strDisplay));
            pItem->SetDisplayName(ctx.strDisplay);
        } else if (strTag == QLatin1String("ToolTip")) {
            // The value column's tool tip comes from the whole element's documentation, not from
            // this child's text. Column 0 gets the display name up to kPaneChars characters.
            SetDocToolTip(pItem, pElement);
            // More of a long name than its line shows.
            const QString strName = QFeatureDescIndex::GetFeatureDisplayName(pElement);
            const QString strTip = QFeatureDescIndex::Shown(strName, QFeatureDescIndex::kPaneChars);
            pItem->setToolTip(0, QKitStyle::PlainTip(strTip));
        } else if (strTag == QLatin1String("Description")) {
            pItem->SetDescription(child.text());
        } else if (strTag == QLatin1String("Visibility")) {
            pItem->SetVisibility(child.text());
        } else if (strTag == QLatin1String("pIsImplemented")) {
            ctx.strImplemented = child.text();
        } else if (strTag == QLatin1String("pIsAvailable")) {
            ctx.strAvailable = child.text();
        } else if (strTag == QLatin1String("pIsLocked")) {
            ctx.strLocked = child.text();
        }
        if (onChild)
            onChild(child);
    }
    if (!IsFeatureImplemented(ctx.strImplemented)) {
        HideInvisible(pItem);
        return false;
    }
    ctx.bAvailable = IsFeatureAvailable(ctx.strAvailable);
    ctx.bLocked = IsFeatureLocked(ctx.strLocked);
    // NI and NA hide the item and build nothing. RO marks the editor for disabling. WO and RW
    // build a normal editor. Any other mode hides the item but returns true.
    switch (static_cast<int>(eMode)) {
    case GenApi_3_0::NI:
        HideInvisible(pItem);
        return false;
    case GenApi_3_0::NA:
        pItem->setText(1, QStringLiteral("<error!>"));
        HideInvisible(pItem);
        return false;
    case GenApi_3_0::RO:
        ctx.bReadOnly = true;
        break;
    case GenApi_3_0::WO:
    case GenApi_3_0::RW:
        break;
    default:
        HideInvisible(pItem);  // the editor is still built, under the hidden item
        break;
    }
    return true;
}

// Applies the enabled state first, then the user level, then the search. The search comes last
// because it overrides the level's hidden state for non-favorite items.
void QFeaturesWidget::FinishEditor(EditorContext& ctx, QWidget* pEditor, bool bDisable)
{
    QTreeWidgetItemEx* pItem = ctx.pItem;
    if (pEditor)
        pEditor->setEnabled(!bDisable);
    pItem->setDisabled(bDisable);
    if (!bDisable)
        pItem->setFlags(pItem->flags() | Qt::ItemIsEnabled);
    ApplyItemLevel(pItem);
    // While a search is active a refreshed feature follows the search, not the level.
    if (!m_strSearchText.isEmpty() && !ctx.bFavorite)
        pItem->setHidden(!IsItemVisiableInSearchMode(ctx.strName, ctx.strDisplay));
}

// The tree takes the editor before the connection is tried. SetNodeName lets the editor report
// which feature changed. The queued connection runs the slot on a later pass of the event loop,
// after the editor's own signal has returned.
template <class Editor, class Signal, class Slot>
void QFeaturesWidget::PlaceEditor(EditorContext& ctx, Editor* pEditor, Signal signal, Slot slot, bool bDisable)
{
    m_pTreeFeatures->setItemWidget(ctx.pItem, 1, pEditor);
    pEditor->SetNodeName(ctx.strName);
    if (!connect(pEditor, signal, this, slot, Qt::QueuedConnection))
        return;
    FinishEditor(ctx, pEditor, bDisable);
}

// Index 0 is "True" and 1 is "False", the order UpdateBooleanNode uses for its entries and their
// data.
QString QFeaturesWidget::BooleanText(int nIndex)
{
    return nIndex == 0 ? QWidget::tr("True") : QWidget::tr("False");
}

// Stored on the item and set as column 1's tool tip. Each text of the documentation is cut to
// kLineChars.
void QFeaturesWidget::SetDocToolTip(QTreeWidgetItemEx* pItem, QDomElement* pElement)
{
    // A tool tip of several texts: a line's worth of each.
    const QString strDoc = GetFeatureDocText(pElement, QFeatureDescIndex::kLineChars);
    pItem->SetToolTip(strDoc);
    pItem->setToolTip(1, strDoc);
}

// Walks both the feature and the favorite items, skipping names the description index no longer
// knows.
void QFeaturesWidget::RetranslateFeatureTexts()
{
    if (m_pTreeFeatures) {
        for (const QMap<QString, QTreeWidgetItemEx*>* pItems : {&m_mapFeatureItems, &m_mapFavoriteItems})
            for (auto it = pItems->constBegin(); it != pItems->constEnd(); ++it) {
                QDomElement element;
                if (!m_index.GetDomElementNode(it.key(), element))
                    continue;
                // Only an item that has had a value report carries the description.
                if (!it.value()->toolTip(1).isEmpty())
                    SetDocToolTip(it.value(), &element);
                // Only a combo box in the value column of a Boolean element is relabelled, and
                // only its first two entries.
                auto* pCombo = qobject_cast<QComboBox*>(m_pTreeFeatures->itemWidget(it.value(), 1));
                if (pCombo && element.tagName() == QLatin1String("Boolean"))
                    for (int i = 0; i < pCombo->count() && i < 2; ++i)
                        pCombo->setItemText(i, BooleanText(i));
            }
    }
    if (!m_strDescribed.isEmpty())
        ShowDescription(m_strDescribed);
}

// The level is the current data of the user-level combo. Without that combo the item's hidden
// state is left as it is.
void QFeaturesWidget::ApplyItemLevel(QTreeWidgetItemEx* pItem)
{
    if (m_pComboUserLevel)
        pItem->setHidden(!pItem->IsItemVisible(m_pComboUserLevel->currentData().toInt()));
}

// A true value selects index 0 ("True", data 0), false selects index 1.
void QFeaturesWidget::UpdateBooleanNode(QDomElement* pElement, GenApi_3_0::_EAccessMode eMode, bool bValue,
                                        bool bFavorite)
{
    EditorContext ctx;
    if (!BeginEditor(pElement, eMode, bFavorite, true, ctx))
        return;
    auto* pCombo = new QPropertyComboBox(nullptr);
    pCombo->AddItem(BooleanText(0), 0);
    pCombo->AddItem(BooleanText(1), 1);
    pCombo->setCurrentIndex(bValue ? 0 : 1);
    // The lambda passes the guarded pointer instead of the emitted one, so the slot receives null
    // if the combo was deleted, for example by a rebuild, before the queued call runs.
    QPointer<QPropertyComboBox> guard(pCombo);
    PlaceEditor(
        ctx, pCombo, &QPropertyComboBox::SigPropertyChanged,
        [this, guard](QString strName, int nValue, QPropertyComboBox*) {
            OnBooleanNodeValueChanged(strName, nValue, guard.data());
        },
        ctx.bLocked || !ctx.bAvailable || ctx.bReadOnly);
}

// The button is disabled for read-only, locked or unavailable commands. Its label is not run
// through tr.
void QFeaturesWidget::UpdateCommandNode(QDomElement* pElement, GenApi_3_0::_EAccessMode eMode, bool bFavorite)
{
    EditorContext ctx;
    if (!BeginEditor(pElement, eMode, bFavorite, true, ctx))
        return;
    auto* pButton = new QPropertyPushButton(nullptr);
    pButton->setText(QStringLiteral("Execute"));
    QPointer<QPropertyPushButton> guard(pButton);
    PlaceEditor(
        ctx, pButton, &QPropertyPushButton::SigBtnClicked,
        [this, guard](QString strName, QPropertyPushButton*) { OnCommandNodeBtnClicked(strName, guard.data()); },
        ctx.bLocked || !ctx.bAvailable || ctx.bReadOnly);
}

// The editor is chosen by Representation. HexNumber, IPV4Address and MACAddress get a line edit
// with a kind number, PureNumber a ranged line edit, read-only other integers plain text, and any
// other integer the slider control.
void QFeaturesWidget::UpdateIntegerNode(QDomElement* pElement, GenApi_3_0::_EAccessMode eMode, long long nValue,
                                        long long nMax, long long nMin, bool bFavorite)
{
    EditorContext ctx;
    QString strRepresentation, strPInc, strPValue;
    bool bHasInc = false;
    int nIncValue = 0;
    auto onChild = [&](const QDomElement& child) {
        const QString strTag = child.tagName();
        if (strTag == QLatin1String("Representation")) {
            strRepresentation = child.text();
        } else if (strTag == QLatin1String("pInc")) {
            strPInc = child.text();
            bHasInc = true;
        } else if (strTag == QLatin1String("Inc")) {
            bool bOk = false;
            // A non-numeric Inc still counts as present, with value 0. For example, Inc "abc"
            // leads to SetInc(0).
            int n = child.text().toInt(&bOk, 10);
            nIncValue = bOk ? n : 0;
            bHasInc = true;
        } else if (strTag == QLatin1String("pValue")) {
            strPValue = child.text();
        }
    };
    if (!BeginEditor(pElement, eMode, bFavorite, true, ctx, onChild))
        return;
    const QString& strName = ctx.strName;
    const bool bDisabled = ctx.bLocked || !ctx.bAvailable || ctx.bReadOnly;
    if (strRepresentation == QLatin1String("HexNumber") || strRepresentation == QLatin1String("IPV4Address") ||
        strRepresentation == QLatin1String("MACAddress")) {
        // The feature-name checks are tried before the representation. For example, a HexNumber
        // feature that IsIPAddrFeature accepts gets kind 4, or 5 if it is also a subnet mask. Any
        // other HexNumber gets 3.
        int nKind = 3;
        if (IsIPAddrFeature(strName) || strRepresentation == QLatin1String("IPV4Address"))
            nKind = IsSubNetMaskFeature(strName) ? 5 : 4;
        else if (IsMacAddrFeature(strName) || strRepresentation == QLatin1String("MACAddress"))
            nKind = 6;
        auto* pEdit = new QPropertyLineEdit(nullptr);
        if (nKind == 3)
            pEdit->SetRange(nMax, nMin);  // a typed mask outside the node's range writes nothing
        pEdit->SetText(QString::number(nValue), nKind);
        PlaceEditor(ctx, pEdit, &QPropertyLineEdit::SigIntegerPropertyChanged,
                    &QFeaturesWidget::OnIntegerNodeValueChanged, bDisabled);
        return;
    }
    if (strRepresentation == QLatin1String("PureNumber")) {
        auto* pEdit = new QPropertyLineEdit(nullptr);
        pEdit->SetRange(nMax, nMin);
        pEdit->SetText(QString::number(nValue), 2);
        PlaceEditor(ctx, pEdit, &QPropertyLineEdit::SigIntegerPropertyChanged,
                    &QFeaturesWidget::OnIntegerNodeValueChanged, bDisabled);
        return;
    }
    // A read-only integer without one of the representations above shows its value as plain text
    // with no editor widget, and the item is disabled.
    if (ctx.bReadOnly) {
        ctx.pItem->setText(1, QString::number(nValue));
        FinishEditor(ctx, nullptr, true);
        return;
    }
    // This control is disabled only by lock or availability; the read-only case has already
    // returned.
    auto* pCtrl = new QIntegerParamSetCtrl(nullptr);
    // The slider spans the node's range, a 32-bit unsigned one (0 to 4294967295) too.
    pCtrl->SetRange(nMin, nMax);
    pCtrl->SetValue(nValue);
    pCtrl->SetInc(1);
    long long nInc = 0;
    // Increment precedence: a pInc reference (if GetIntegerInc fails, the 1 set above stays), then
    // a literal Inc, then one derived from pValue, otherwise 1.
    if (bHasInc) {
        if (!strPInc.isEmpty()) {
            if (GetIntegerInc(strPInc, nInc))
                pCtrl->SetInc(nInc);
        } else {
            pCtrl->SetInc(nIncValue);
        }
    } else if (!strPValue.isEmpty() && GetInterIncByPValue(strPValue, nInc)) {
        pCtrl->SetInc(nInc);
    }
    PlaceEditor(ctx, pCtrl, &QIntegerParamSetCtrl::SigValueChanged, &QFeaturesWidget::OnIntegerNodeValueChanged,
                ctx.bLocked || !ctx.bAvailable);
}

// The combo exists before BeginEditor so entries can be added while the children are read. The
// unique_ptr deletes it if BeginEditor returns false, and release hands it to the tree.
void QFeaturesWidget::UpdateEnumerationNode(QDomElement* pElement, GenApi_3_0::_EAccessMode eMode, int nValue,
                                            bool bFavorite)
{
    EditorContext ctx;
    auto pCombo = std::make_unique<QPropertyComboBox>(nullptr);
    auto onChild = [&](const QDomElement& child) {
        if (child.tagName() == QLatin1String("EnumEntry")) {
            QDomElement entry = child;
            AddEnumerationEntry(pCombo.get(), &entry);
        }
    };
    if (!BeginEditor(pElement, eMode, bFavorite, true, ctx, onChild))
        return;
    QPropertyComboBox* pEditor = pCombo.release();
    pEditor->SetCurrentSel(QVariant(nValue));
    QPointer<QPropertyComboBox> guard(pEditor);
    PlaceEditor(
        ctx, pEditor, &QPropertyComboBox::SigPropertyChanged,
        [this, guard](QString strName, int nData, QPropertyComboBox*) {
            OnEnumerationNodeValueChanged(strName, nData, guard.data());
        },
        ctx.bLocked || !ctx.bAvailable || ctx.bReadOnly);
}

// An entry is added only while a camera is open and the entry is implemented, available and
// unlocked. A missing Value child gives data 0.
void QFeaturesWidget::AddEnumerationEntry(QComboBox* pCombo, QDomElement* pEntry)
{
    if (!pCombo || !pEntry)
        return;
    const QString strName = pEntry->attribute(QStringLiteral("Name"));
    int nValue = 0;
    QString strImplemented, strAvailable, strLocked;
    for (QDomElement child = pEntry->firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString strTag = child.tagName();
        if (strTag == QLatin1String("Value"))
            nValue = QFeatureDescIndex::QString2Int(child.text());
        else if (strTag == QLatin1String("pIsImplemented"))
            strImplemented = child.text();
        else if (strTag == QLatin1String("pIsAvailable"))
            strAvailable = child.text();
        else if (strTag == QLatin1String("pIsLocked"))
            strLocked = child.text();
    }
    // The camera is tested once for each entry.
    QCameraRef camera(m_lCameraID);
    if (camera && IsFeatureImplemented(strImplemented) && IsFeatureAvailable(strAvailable) &&
        !IsFeatureLocked(strLocked))
        pCombo->addItem(QFeatureDescIndex::Shown(strName), nValue);
}

void QFeaturesWidget::UpdateFloatNode(QDomElement* pElement, GenApi_3_0::_EAccessMode eMode, double fValue,
                                      double fMax, double fMin, bool bFavorite)
{
    EditorContext ctx;
    if (!BeginEditor(pElement, eMode, bFavorite, true, ctx))
        return;
    auto* pEdit = new QPropertyLineEdit(nullptr);
    // SetRange takes the maximum first, as in the integer line edits.
    pEdit->SetRange(fMax, fMin);
    pEdit->SetFloatText(fValue);
    PlaceEditor(ctx, pEdit, &QPropertyLineEdit::SigPropertyChanged, &QFeaturesWidget::OnFloatNodeValueChanged,
                ctx.bLocked || !ctx.bAvailable || ctx.bReadOnly);
}

// A null pValue shows as empty text. The length limit is set only when the editor can be written.
void QFeaturesWidget::UpdateStringRegNode(QDomElement* pElement, GenApi_3_0::_EAccessMode eMode, char* pValue,
                                          int nMaxLength, bool bFavorite)
{
    EditorContext ctx;
    if (!BeginEditor(pElement, eMode, bFavorite, true, ctx))
        return;
    auto* pEdit = new QPropertyLineEdit(nullptr);
    pEdit->SetText(QString::fromUtf8(pValue ? pValue : ""), 0);
    const bool bWritable = !ctx.bLocked && ctx.bAvailable && !ctx.bReadOnly;
    if (bWritable)
        pEdit->SetStringLength(nMaxLength);
    PlaceEditor(ctx, pEdit, &QPropertyLineEdit::SigStringRegPropertyChanged,
                &QFeaturesWidget::OnStringRegNodeValueChanged, !bWritable);
}

// No camera is needed and no widget is placed, only placeholder text. The level and search are
// applied here instead of through FinishEditor, so the item's enabled state is left untouched. The
// search uses an empty display name because none was read.
void QFeaturesWidget::UpdateIntRegNode(QDomElement* pElement, GenApi_3_0::_EAccessMode eMode, bool bFavorite)
{
    EditorContext ctx;
    if (!BeginEditor(pElement, eMode, bFavorite, false, ctx))
        return;
    ctx.pItem->setText(1, QStringLiteral("IntRegValue"));
    ApplyItemLevel(ctx.pItem);
    if (!m_strSearchText.isEmpty() && !bFavorite)
        ctx.pItem->setHidden(!IsItemVisiableInSearchMode(ctx.strName, QString()));
}
