/*
 * Shows cameras in a tree with one GigE and one USB3 root, kept in step with the camera container.
 * Each item stores a QSize under Qt::UserRole: the width is the item kind and the height is the
 * camera ID, which is 0 on roots. A detection thread starts at construction. When it finishes,
 * OnDetectFinished syncs the tree and arms a single-shot timer that starts the next scan 2 seconds
 * later. Selection, clicks and double-clicks become signals carrying kind and ID.
 */
#include "QDevListWidget.h"

#include <QFont>
#include <QSize>
#include <QVBoxLayout>

#include "QCamera.h"
#include "QCameraContainer.h"
#include "QDeviceDetectThread.h"

namespace {
// Kind codes stored as the width of each item's QSize and passed on as the first argument of
// SigClickedTreeItem.
constexpr int kGigERoot = 2;
constexpr int kUsbRoot = 4;
constexpr int kGigECamera = 5;
constexpr int kUsbCamera = 6;
// Delay between one scan finishing and the next starting.
constexpr int kRescanMs = 2000;

// Reads a fixed-size byte field that may lack a terminator: qstrnlen stops at the first NUL or at
// size, so a full 16-byte field with no NUL yields all 16 bytes.
QString Field(const unsigned char* text, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(text), int(qstrnlen(reinterpret_cast<const char*>(text), uint(size))));
}

// The camera's display name; a camera found by detection gets "model (serial)" first.
QString CameraLabel(QCamera* camera) {
    char name[129] = {0};
    // Builds a name when none can be read or it is empty; transport type 4, the value
    // AddCameraItem treats as USB, picks the USB3 info, and any other type picks the GigE info.
    if (!camera->GetCameraName(name, sizeof name) || !name[0]) {
        _LM_CC_DEVICE_INFO_ info;
        camera->GetLMCCDevInfo(info);
        QString label;
        if (info.nTLayerType == 4) {
            const auto& u = info.SpecialInfo.stUsb3Info;
            label = QString("%1 (%2)").arg(Field(u.chModelName, sizeof u.chModelName), Field(u.chSerialNumber, sizeof u.chSerialNumber));
        } else {
            const auto& g = info.SpecialInfo.stGigEInfo;
            label = QString("%1 (%2)").arg(Field(g.chModelName, sizeof g.chModelName), Field(g.chSerialNumber, sizeof g.chSerialNumber));
        }
        // Capped at 127 bytes and then read back, so the returned text is what the camera actually
        // stored.
        QByteArray bytes = label.toUtf8().left(127);
        camera->SetCameraName(bytes.data());
        camera->GetCameraName(name, sizeof name);
    }
    return QString::fromUtf8(name);
}
}  // namespace

QDevListWidget::QDevListWidget(QWidget* parent) : QWidget(parent) {
    m_pTree = new QTreeWidget(this);
    m_pTree->setHeaderHidden(true);
    m_pTree->setObjectName("DeviceTree");
    m_pGigERoot = new QTreeWidgetItem(m_pTree, QStringList("GigE"));
    // Roots hold ID 0, but ItemOf only scans children, so a root is never found by ID.
    m_pGigERoot->setData(0, Qt::UserRole, QSize(kGigERoot, 0));
    m_pUsbRoot = new QTreeWidgetItem(m_pTree, QStringList("USB3"));
    m_pUsbRoot->setData(0, Qt::UserRole, QSize(kUsbRoot, 0));
    m_pTree->expandAll();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pTree);

    connect(m_pTree, &QTreeWidget::currentItemChanged, this, &QDevListWidget::OnCurrentItemChanged);
    connect(m_pTree, &QTreeWidget::itemClicked, this, &QDevListWidget::OnItemClicked);
    connect(m_pTree, &QTreeWidget::itemDoubleClicked, this, &QDevListWidget::OnItemDoubleClicked);

    // The thread has no parent; the destructor stops and deletes it.
    m_pDetect = new QDeviceDetectThread();
    connect(m_pDetect, &QDeviceDetectThread::SigDetectDevFinished, this, &QDevListWidget::OnDetectFinished);
    // Single-shot, so a scan is scheduled only after the previous one finishes and scans never
    // overlap.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QDevListWidget::StartDetection);
    StartDetection();
}

QDevListWidget::~QDevListWidget() {
    // Stops the timer first so no new scan starts, then asks the thread to exit and waits for it
    // before deleting it.
    m_timer.stop();
    if (m_pDetect) {
        m_pDetect->ExitThread();
        m_pDetect->wait();
        delete m_pDetect;
    }
}

void QDevListWidget::StartDetection() {
    // Does nothing while a scan is still running.
    if (m_pDetect && !m_pDetect->isRunning()) m_pDetect->start();
}

// Linear search of both roots' children by the height of each stored QSize; returns null when no
// camera item has this ID.
QTreeWidgetItem* QDevListWidget::ItemOf(long lCameraID) const {
    for (QTreeWidgetItem* root : {m_pGigERoot, m_pUsbRoot}) {
        for (int i = 0; i < root->childCount(); ++i) {
            if (root->child(i)->data(0, Qt::UserRole).toSize().height() == lCameraID) return root->child(i);
        }
    }
    return nullptr;
}

void QDevListWidget::AddCameraItem(long lCameraID) {
    QCameraContainer* registry = QCameraContainer::Instance();
    QCamera* camera = registry ? registry->GetCamera(lCameraID) : nullptr;
    if (!camera) return;  // held by the lookup's reference
    const bool usb = camera->GetTLayerType() == 4;
    QTreeWidgetItem* item = ItemOf(lCameraID);
    // An existing item keeps its root and kind; only its label is refreshed.
    if (!item) {
        item = new QTreeWidgetItem(usb ? m_pUsbRoot : m_pGigERoot);
        item->setData(0, Qt::UserRole, QSize(usb ? kUsbCamera : kGigECamera, int(lCameraID)));
    }
    item->setText(0, CameraLabel(camera));
    camera->ReleaseRef();
}

void QDevListWidget::OnDetectFinished() {
    QCameraContainer* registry = QCameraContainer::Instance();
    if (registry) {
        // Collects IDs and releases each reference before the tree is touched; a null entry ends
        // the walk early.
        QList<long> ids;
        for (int i = 0; i < registry->GetTotalCameraNum(); ++i) {
            QCamera* camera = registry->GetCameraByIndex(i);
            if (!camera) break;
            ids << camera->GetCameraID();
            camera->ReleaseRef();
        }
        for (long id : ids) AddCameraItem(id);
        for (QTreeWidgetItem* root : {m_pGigERoot, m_pUsbRoot}) {
            // Walks backwards so takeChild doesn't shift indices still to be visited: with
            // children A, B, C and only A and C collected, B at index 1 is removed and A is left
            // alone.
            for (int i = root->childCount() - 1; i >= 0; --i) {
                if (!ids.contains(root->child(i)->data(0, Qt::UserRole).toSize().height())) delete root->takeChild(i);
            }
        }
    }
    m_pTree->expandAll();
    emit SigUpdatePreTitle();
    // The next scan is armed only here, so scanning stops if a scan never finishes.
    m_timer.start(kRescanMs);
}

bool QDevListWidget::GetCurrentItemData(QVariant& data) {
    // Returns false and leaves data unchanged when nothing is selected.
    if (!m_pTree || !m_pTree->currentItem()) return false;
    data = m_pTree->currentItem()->data(0, Qt::UserRole);
    return true;
}

bool QDevListWidget::OnCheckCameraReachable(long lCameraID) {
    // Cameras not in the tree count as unreachable; any camera that is found is asked through
    // IsGigECameraReachable, whatever its transport.
    if (!ItemOf(lCameraID)) return false;
    QCameraContainer* registry = QCameraContainer::Instance();
    QCamera* camera = registry ? registry->GetCamera(lCameraID) : nullptr;
    if (!camera) return false;
    const bool reachable = camera->IsGigECameraReachable();
    camera->ReleaseRef();
    return reachable;
}

void QDevListWidget::OnCameraOpen(long lCameraID) {
    if (QTreeWidgetItem* item = ItemOf(lCameraID)) {
        QFont f = item->font(0);
        f.setBold(true);
        item->setFont(0, f);
    }
    // Tracks a single open camera; OnCameraClose resets it to -1 whatever ID it receives.
    m_lOpenCameraID = lCameraID;
}

void QDevListWidget::OnCameraClose(long lCameraID) {
    if (QTreeWidgetItem* item = ItemOf(lCameraID)) {
        QFont f = item->font(0);
        f.setBold(false);
        item->setFont(0, f);
    }
    m_lOpenCameraID = -1;
}

void QDevListWidget::OnDeleteCamera(long lCameraID) {
    // Deleting the item removes it from the tree; a null result makes this a no-op.
    delete ItemOf(lCameraID);
}

void QDevListWidget::OnAddRemoteCamera(long lCameraID) {
    AddCameraItem(lCameraID);
    // If this changes the selection, currentItemChanged also emits SigClickedTreeItem for the
    // item.
    if (QTreeWidgetItem* item = ItemOf(lCameraID)) m_pTree->setCurrentItem(item);
}

void QDevListWidget::OnOptionsChanged() {}

void QDevListWidget::OnCurrentItemChanged() {
    QVariant data;
    // The tree can report a null current item; nothing is emitted then.
    if (!GetCurrentItemData(data)) return;
    const QSize s = data.toSize();
    emit SigClickedTreeItem(s.width(), s.height());
}

void QDevListWidget::OnItemClicked(QTreeWidgetItem* item, int) {
    // Emits for roots too, with ID 0.
    const QSize s = item->data(0, Qt::UserRole).toSize();
    emit SigClickedTreeItem(s.width(), s.height());
}

void QDevListWidget::OnItemDoubleClicked(QTreeWidgetItem* item, int) {
    const QSize s = item->data(0, Qt::UserRole).toSize();
    // Roots are ignored; only reachable camera items request opening.
    if ((s.width() == kGigECamera || s.width() == kUsbCamera) && OnCheckCameraReachable(s.height()))
        emit SigOnOpenCamera(s.height());
}
