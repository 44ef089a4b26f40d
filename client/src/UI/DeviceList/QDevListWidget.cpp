/*
 * Shows the device list: a tree whose GigE root holds one item per network interface (matched by
 * MAC address), with each GigE camera under the interface whose address set holds the camera's
 * nNetExport, and a USB root for USB cameras. Each item stores its kind and id packed in a QSize
 * under Qt::UserRole, and its full description under kInfoRole for copying. A detection thread
 * reports new, updated and deleted cameras and the end of each pass through signals handled here.
 * Refresh (the button, F5, or the 30 s timer while Auto-Refresh is checked) first re-reads the
 * interfaces, then starts a pass. m_mapNetWorks owns the interface records and maps each to its
 * tree item. Release stops the timer and the thread before anything else is freed.
 */
#include "QDevListWidget.h"
#include "QKitStyle.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QClipboard>
#include <QColor>
#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHostAddress>
#include <QLabel>
#include <QMenu>
#include <QNetworkInterface>
#include <QSize>
#include <QTextCodec>
#include <QTimer>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstring>
#include <new>

#include "QCameraRef.h"
#include "LmDeviceApi.h"
#include "QCheckBoxEx.h"
#include "QDeviceDetectThread.h"
#include "QForceIPWidget.h"
#include "QFunction.h"
#include "QImageButton.h"
#include "QLocalCfg.h"
#include "QTreeWidgetEx.h"

namespace {
// Also passed to start() when Auto-Refresh is checked, so both places use one interval.
constexpr int kAutoRefreshMs = 30000;
// Colour of a camera that is unreachable when it first appears; kUnreachable is the colour when an
// update finds it unreachable.
const QColor kUnreachableNew(169, 169, 169);
const QColor kUnreachable(196, 196, 196);
const QColor kReachable(0, 0, 102);
// Colour of a USB camera whose update passed the nbcdUSB check.
const QColor kUsbUpdated(102, 102, 102);
const char* const kButtonFolder = ":/Lumo/Resources/function btn/";

// Kind is the QSize width and id its height. A null item, or one without this data, yields 0 for
// both.
int KindOf(QTreeWidgetItem* item) { return item ? item->data(0, Qt::UserRole).toSize().width() : 0; }
int IdOf(QTreeWidgetItem* item) { return item ? item->data(0, Qt::UserRole).toSize().height() : 0; }

void SetInfo(QTreeWidgetItem* item, const QString& info) {
    // The full text stays in kInfoRole for the copy action, and the tool tip gets the plain form
    // of the same text.
    item->setData(0, QDevListWidget::kInfoRole, info);
    item->setData(0, Qt::ToolTipRole, QKitStyle::PlainTip(info));
}

// A record text: UTF-8 up to its first zero byte, never beyond the field.
template <size_t N>
QString Field(const unsigned char (&text)[N]) {
    const char* p = reinterpret_cast<const char*>(text);
    // The length is bounded by the array size, so a field that fills its array without a
    // terminating zero is still read only within it.
    return QString::fromUtf8(p, int(qstrnlen(p, uint(N))));
}

// The user-defined name, through a zero-filled buffer of 129 bytes.
template <size_t N>
QString UserName(const unsigned char (&text)[N]) {
    // At most 128 bytes are copied, so the 129th byte stays zero.
    char buffer[129] = {0};
    std::memcpy(buffer, text, N < 128 ? N : 128);
    return QString::fromUtf8(buffer, int(qstrnlen(buffer, N)));
}

QString CameraLabel(const _LM_CC_DEVICE_INFO_& info) {
    if (info.nTLayerType == LM_CC_USB3_DEVICE) {
        const _LM_CC_USB3_DEVICE_INFO_& u = info.SpecialInfo.stUsb3Info;
        const QString user = UserName(u.chUserDefinedName);
        // A user name, when set, replaces maker and model, as in "name(serial)". Otherwise maker
        // and model are joined with no space, as in "MakerModel(serial)".
        if (!user.isEmpty()) return QString("%1(%2)").arg(user, Field(u.chSerialNumber));
        return QString("%1%2(%3)").arg(Field(u.chManufacturerName), Field(u.chModelName), Field(u.chSerialNumber));
    }
    const _LM_CC_GIGE_DEVICE_INFO_& g = info.SpecialInfo.stGigEInfo;
    const QString user = UserName(g.chUserDefinedName);
    if (!user.isEmpty()) return QString("%1(%2)").arg(user, Field(g.chSerialNumber));
    return QString("%1%2(%3)").arg(Field(g.chManufacturerName), Field(g.chModelName), Field(g.chSerialNumber));
}

QString MacText(const _LM_CC_DEVICE_INFO_& info) {
    const unsigned int high = info.nMacAddrHigh, low = info.nMacAddrLow;
    // The high word contributes its low 16 bits and the low word all four bytes. For example, high
    // 0xA1B2 and low 0xC3D4E5F6 give "A1:B2:C3:D4:E5:F6".
    return QString::asprintf("%02X:%02X:%02X:%02X:%02X:%02X", (high >> 8) & 0xFF, high & 0xFF, (low >> 24) & 0xFF,
                             (low >> 16) & 0xFF, (low >> 8) & 0xFF, low & 0xFF);
}

// The label goes into the camera as its name, in the local 8-bit encoding (at most 128 bytes).
void SetCameraName(QCamera* camera, QString label) {
    char name[129] = {0};
    // The label is converted into the zero-filled buffer, whose size bounds the copy.
    QFunction::QStringToChars(label, name, sizeof name);
    camera->SetCameraName(name);
}

// The default gateway of an interface from the routing table of this thread's namespace;
// empty when the interface has none.
QString InterfaceGateway(const QString& name) {
    // The per-thread table is tried first, and the process-wide file only when it cannot be
    // opened; if neither opens, the result is empty.
    QFile file("/proc/thread-self/net/route");
    if (!file.open(QIODevice::ReadOnly)) {
        file.setFileName("/proc/net/route");
        if (!file.open(QIODevice::ReadOnly)) return QString();
    }
    constexpr unsigned kRouteGateway = 0x2;
    QString anyGateway;
    file.readLine();  // header
    while (!file.atEnd()) {
        // The columns start with interface, destination, gateway and flags, so a line with fewer
        // than four columns is skipped.
        const QStringList f = QString::fromLatin1(file.readLine()).split(QRegExp("\\s+"), Qt::SkipEmptyParts);
        if (f.size() < 4 || f[0] != name) continue;
        bool ok = false;
        const unsigned flags = f[3].toUInt(&ok, 16);
        // Only routes with the gateway flag set, and whose flags parse as hex, are considered.
        if (!ok || !(flags & kRouteGateway)) continue;
        const unsigned raw = f[2].toUInt(&ok, 16);
        if (!ok) continue;
        // The table prints each address as the number in memory, network byte order.
        const QString gateway = QFunction::GetIP(qFromBigEndian<quint32>(raw));
        // A destination of 0 is the default route, returned at once. Otherwise the first gateway
        // route of the interface is kept as a fallback.
        if (f[1].toUInt(nullptr, 16) == 0) return gateway;
        if (anyGateway.isEmpty()) anyGateway = gateway;
    }
    return anyGateway;
}

bool IsUsableIPv4(const QNetworkAddressEntry& entry) {
    return entry.ip().protocol() == QAbstractSocket::IPv4Protocol && entry.ip() != QHostAddress(QHostAddress::LocalHost);
}
}  // namespace

// The first detection pass starts only after every control, layout and signal is in place, because
// its signals arrive at the slots wired by InitSignals.
QDevListWidget::QDevListWidget(QWidget* parent) : QWidget(parent) {
    m_lOpenCameraID = -1;
    bool ok = InitWidget();
    QLocalCfg* cfg = nullptr;
    if (ok) {
        StartDevDetectThread();
        cfg = QLocalCfg::Instance();
        ok = cfg != nullptr;
    }
    if (!ok) {
        Release();
        throw std::bad_alloc();
    }
    // stateChanged is emitted only if this changes the box from its initial unchecked state. That
    // goes through OnCheckAutoScan, which starts the timer and writes the same value back to the
    // configuration.
    m_pCheckAutoRefresh->setChecked(cfg->GetAutoScanNewDev());
    m_pLabelBar->hide();
}

QDevListWidget::~QDevListWidget() { Release(); }

// Short-circuits in order, so layouts are never built around missing controls and signals are
// never wired to missing objects.
bool QDevListWidget::InitWidget() { return InitCtrl() && InitLayout() && InitSignals(); }

bool QDevListWidget::InitCtrl() {
    m_pTreeDevices = new (std::nothrow) QTreeWidgetEx(this);
    m_pLabelBar = new (std::nothrow) QLabel(this);
    m_pCheckAutoRefresh = new (std::nothrow) QCheckBoxEx(this);
    // The image buttons have no parent here; InitLayout places them in the bar, and its widget
    // takes them over.
    m_pBtnRefresh = new (std::nothrow) QImageButton(false);
    // The thread has no parent; Release stops, waits for and deletes it.
    m_pDetectThread = new (std::nothrow) QDeviceDetectThread();
    m_pTimerAutoRefresh = new (std::nothrow) QTimer(this);
    m_pMenu = new (std::nothrow) QMenu(this);
    m_pActionDelete = new (std::nothrow) QAction(tr("Delete"), this);
    m_pActionAddRemote = new (std::nothrow) QAction(tr("Add Remote Camera"), this);
    m_pActionCopy = new (std::nothrow) QAction(tr("Copy Information"), this);
    m_pWidgetBar = new (std::nothrow) QWidget(this);
    m_pBtnCopy = new (std::nothrow) QImageButton(false);
    m_pBtnDelete = new (std::nothrow) QImageButton(false);
    m_pBtnAdd = new (std::nothrow) QImageButton(false);
    if (!m_pTreeDevices || !m_pLabelBar || !m_pCheckAutoRefresh || !m_pBtnRefresh || !m_pDetectThread ||
        !m_pTimerAutoRefresh || !m_pMenu || !m_pActionDelete || !m_pActionAddRemote || !m_pActionCopy ||
        !m_pWidgetBar || !m_pBtnCopy || !m_pBtnDelete || !m_pBtnAdd)
        return false;
    m_pTreeDevices->setObjectName("DeviceTree");
    InitDeviceTree();

    m_pCheckAutoRefresh->setText(tr("Auto-Refresh"));
    m_pCheckAutoRefresh->setFixedHeight(27);
    QPalette palette = m_pCheckAutoRefresh->palette();
    palette.setColor(QPalette::All, QPalette::ButtonText, QColor(102, 102, 102));
    m_pCheckAutoRefresh->setPalette(palette);

    m_pTimerAutoRefresh->setInterval(kAutoRefreshMs);

    const QString folder = kButtonFolder;
    // Each button takes four images from the folder: the base name for normal, plus _hov, _sel and
    // _dis.
    auto images = [&](QImageButton* button, const QString& base) {
        button->setFixedSize(20, 20);
        button->SetBtnImage(folder + base + ".png", folder + base + "_hov.png", folder + base + "_sel.png",
                            folder + base + "_dis.png");
    };
    images(m_pBtnRefresh, "refresh");
    m_pBtnRefresh->setToolTip(tr("Refresh"));
    m_pBtnRefresh->setShortcut(QKeySequence(Qt::Key_F5));

    m_pMenu->addAction(m_pActionDelete);
    m_pMenu->addAction(m_pActionAddRemote);
    m_pMenu->addSeparator();
    m_pMenu->addAction(m_pActionCopy);

    images(m_pBtnCopy, "copy");
    m_pBtnCopy->setToolTip(tr("Copy Information"));
    images(m_pBtnDelete, "del2");
    m_pBtnDelete->setToolTip(tr("Delete"));
    images(m_pBtnAdd, "add");
    m_pBtnAdd->setToolTip(tr("Add Remote Camera"));

    QKitStyle::FillBackground(m_pWidgetBar, QColor(236, 244, 244));

    QFont font = m_pCheckAutoRefresh->font();
    font.setFamily("Segoe UI");
    font.setPixelSize(13);
    // The widget font is set from the check box's font with family and size changed, and children
    // that have no font of their own inherit it.
    setFont(font);
    QKitStyle::FillBackground(this, QColor(218, 226, 230));
    return true;
}

bool QDevListWidget::InitLayout() {
    m_pLayoutBar = new (std::nothrow) QHBoxLayout;
    m_pLayoutMain = new (std::nothrow) QVBoxLayout;
    if (!m_pLayoutBar || !m_pLayoutMain) return false;
    m_pLayoutBar->addSpacing(6);
    m_pLayoutBar->addWidget(m_pBtnCopy);
    m_pLayoutBar->addSpacing(12);
    m_pLayoutBar->addWidget(m_pBtnAdd);
    m_pLayoutBar->addSpacing(12);
    m_pLayoutBar->addWidget(m_pBtnDelete);
    m_pLayoutBar->addSpacing(12);
    m_pLayoutBar->addWidget(m_pLabelBar);
    m_pLayoutBar->addStretch();
    m_pLayoutBar->addWidget(m_pCheckAutoRefresh);
    m_pLayoutBar->addSpacing(18);
    m_pLayoutBar->addWidget(m_pBtnRefresh);
    m_pLayoutBar->addSpacing(6);
    m_pLayoutBar->setContentsMargins(0, 0, 0, 0);
    m_pWidgetBar->setLayout(m_pLayoutBar);
    m_pWidgetBar->setFixedHeight(24);

    m_pTreeDevices->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pTreeDevices->setFrameShape(QFrame::NoFrame);
    m_pLayoutMain->addSpacing(13);
    m_pLayoutMain->addWidget(m_pTreeDevices);
    m_pLayoutMain->addWidget(m_pWidgetBar);
    m_pLayoutMain->setContentsMargins(0, 0, 0, 0);
    m_pLayoutMain->setSpacing(0);
    setLayout(m_pLayoutMain);
    return true;
}

bool QDevListWidget::InitSignals() {
    return connect(m_pTreeDevices, SIGNAL(itemDoubleClicked(QTreeWidgetItem*, int)), this,
                   SLOT(OnTreeItemDoubleClicked(QTreeWidgetItem*, int))) &&
           connect(m_pTreeDevices, SIGNAL(itemClicked(QTreeWidgetItem*, int)), this,
                   SLOT(OnTreeItemClicked(QTreeWidgetItem*, int))) &&
           connect(m_pTreeDevices, SIGNAL(itemSelectionChanged()), this, SLOT(OnTreeSelectesChanged())) &&
           connect(m_pCheckAutoRefresh, SIGNAL(stateChanged(int)), this, SLOT(OnCheckAutoScan(int))) &&
           connect(m_pBtnRefresh, SIGNAL(clicked()), this, SLOT(OnBtnRefresh())) &&
           connect(m_pDetectThread, SIGNAL(SigDeleteCamera(long)), this, SLOT(OnDeleteCamera(long))) &&
           connect(m_pDetectThread, SIGNAL(SigNewCamera(long, bool)), this, SLOT(OnNewCamera(long, bool))) &&
           connect(m_pDetectThread, SIGNAL(SigUpdateCameraInfo(long, bool)), this, SLOT(OnUpdaterCamera(long, bool))) &&
           connect(m_pDetectThread, SIGNAL(SigUpdateCamName(QString, long)), this,
                   SLOT(OnUpdaterCameraName(QString, long))) &&
           connect(m_pDetectThread, SIGNAL(SigDetectDevFinished()), this, SLOT(OnDetectDevFinished())) &&
           connect(m_pTimerAutoRefresh, SIGNAL(timeout()), this, SLOT(UpdateDevices())) &&
           connect(m_pActionCopy, SIGNAL(triggered()), this, SLOT(OnActionCopy())) &&
           connect(m_pActionDelete, SIGNAL(triggered()), this, SLOT(OnActionDeleteCam())) &&
           connect(m_pActionAddRemote, SIGNAL(triggered()), this, SIGNAL(SigAddRemoteCamera())) &&
           connect(m_pTreeDevices, SIGNAL(customContextMenuRequested(const QPoint&)), this,
                   SLOT(OnDevListCunstomContextMenuRequested(const QPoint&))) &&
           connect(m_pBtnCopy, SIGNAL(clicked()), this, SLOT(OnActionCopy())) &&
           connect(m_pBtnDelete, SIGNAL(clicked()), this, SLOT(OnActionDeleteCam())) &&
           connect(m_pBtnAdd, SIGNAL(clicked()), this, SIGNAL(SigAddRemoteCamera()));
}

void QDevListWidget::InitDeviceTree() {
    // The tree is emptied and the two roots are rebuilt, so the records below refer only to the
    // new items.
    m_pTreeDevices->clear();
    m_pTreeDevices->setHeaderHidden(true);
    m_pTreeDevices->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTreeDevices->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTreeDevices->setColumnCount(1);
    m_pTreeDevices->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_pTreeDevices->header()->setStretchLastSection(true);
    m_fontNormal = m_pTreeDevices->font();
    m_fontBold = m_fontNormal;
    // Weight 75 is bold on Qt 5's weight scale; OnCameraOpen uses this font to mark the open
    // camera.
    m_fontBold.setWeight(75);

    m_pItemGigE = new QTreeWidgetItem(m_pTreeDevices, QStringList("GigE"));
    m_pItemGigE->setData(0, Qt::UserRole, QSize(DEV_ITEM_GIGE_ROOT, 0));
    m_pItemGigE->setExpanded(true);
    // clear() deleted the items the records pointed to, so the old records are freed before the
    // map is emptied.
    qDeleteAll(m_mapNetWorks.keys());
    m_mapNetWorks.clear();

    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (!IsUsableIPv4(entry)) continue;
            // A second address on an interface already shown joins that record's address set, so
            // each MAC gets one item, titled with its first address.
            if (IsNetWorkExited(iface.hardwareAddress(), entry)) continue;
            AddNetWorkItem(QString("%1[%2]").arg(iface.humanReadableName(), entry.ip().toString()), iface, entry);
        }
    }

    m_pItemUSB = new QTreeWidgetItem(m_pTreeDevices, QStringList("USB"));
    m_pItemUSB->setData(0, Qt::UserRole, QSize(DEV_ITEM_USB_ROOT, 0));
    m_pItemUSB->setExpanded(true);

    m_pTreeDevices->setContextMenuPolicy(Qt::CustomContextMenu);
    m_pTreeDevices->setCurrentItem(m_pItemGigE);
    // Selects the GigE root and runs the click handler, so the bar buttons start in the state for
    // a non-camera item.
    OnTreeItemClicked(m_pItemGigE, 0);
}

QTreeWidgetItem* QDevListWidget::AddNetWorkItem(const QString& strText, const QNetworkInterface& iface,
                                                const QNetworkAddressEntry& entry) {
    const QString strMac = iface.hardwareAddress();
    auto* item = new QTreeWidgetItem(m_pItemGigE, QStringList(strText));
    // A network item's id is its IPv4 address cast to int; the kind tells it apart from camera
    // ids.
    item->setData(0, Qt::UserRole, QSize(DEV_ITEM_NETWORK, int(entry.ip().toIPv4Address())));
    item->setExpanded(true);
    auto* record = new _Struct_Net_WORK;
    // The record maps each of the interface's addresses to its netmask; IsIPReachable and
    // NetWorkItemOf search this map.
    record->mapIPMask.insert(entry.ip().toIPv4Address(), entry.netmask().toIPv4Address());
    record->strMac = strMac;
    m_mapNetWorks.insert(record, item);
    SetNetWorkToolTip(item, strText, iface, entry);
    return item;
}

void QDevListWidget::SetNetWorkToolTip(QTreeWidgetItem* pItem, const QString& strName, const QNetworkInterface& iface,
                                       const QNetworkAddressEntry& entry) {
    _Struct_IP_GROUP group;
    group.nIP = entry.ip().toIPv4Address();
    group.nMask = entry.netmask().toIPv4Address();
    group.strIP = entry.ip().toString();
    group.strMask = entry.netmask().toString();
    group.strBroadcast = entry.broadcast().toString();
    // The gateway line shows the interface's gateway (not its broadcast address).
    const QString gateway = InterfaceGateway(iface.name());
    // Only the address, mask and gateway go into the text; the broadcast string filled above is
    // not shown.
    SetInfo(pItem,
                   tr("%1\n\nMAC:                   %2\nIP Address:          %3\nSubnet Mask:       %4\nDefault "
                      "Gateway:  %5")
                       .arg(strName, iface.hardwareAddress(), group.strIP, group.strMask, gateway));
}

bool QDevListWidget::IsNetWorkExited(QString strMac, QNetworkAddressEntry entry) {
    for (auto it = m_mapNetWorks.begin(); it != m_mapNetWorks.end(); ++it) {
        if (it.key()->strMac != strMac) continue;
        // Besides reporting that the MAC is known, this adds the address to that record, and only
        // the first record with that MAC is touched.
        it.key()->mapIPMask.insert(entry.ip().toIPv4Address(), entry.netmask().toIPv4Address());
        return true;
    }
    return false;
}

void QDevListWidget::RemoveItem(QTreeWidgetItem* pItem) {
    if (!pItem) return;
    // Every child's item widget is removed before the item is deleted; deleting the item also
    // deletes its children, including camera items.
    for (int i = 0; i < pItem->childCount(); ++i) m_pTreeDevices->removeItemWidget(pItem->child(i), 0);
    m_pTreeDevices->removeItemWidget(pItem, 0);
    delete pItem;
}

// Makes two passes over the interfaces. The first drops every record whose MAC no longer has a
// usable IPv4 address. The second adds new interfaces and rebuilds the address sets of known ones.
void QDevListWidget::RefreshNetWorks() {
    if (!m_pItemGigE) return;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    auto hasIPv4 = [](const QNetworkInterface& iface) {
        for (const QNetworkAddressEntry& entry : iface.addressEntries())
            if (IsUsableIPv4(entry)) return true;
        return false;
    };
    // Every record whose interface has gone leaves in this one pass, with its camera items.
    for (auto it = m_mapNetWorks.begin(); it != m_mapNetWorks.end();) {
        bool present = false;
        for (const QNetworkInterface& iface : interfaces)
            if (iface.hardwareAddress() == it.key()->strMac && hasIPv4(iface)) present = true;
        if (present) {
            ++it;
            continue;
        }
        // The cameras under that interface go too. A later update for such a camera finds no item
        // and places it again.
        RemoveItem(it.value());
        delete it.key();
        // erase returns the next iterator, so records can be removed while the map is walked.
        it = m_mapNetWorks.erase(it);
    }
    for (const QNetworkInterface& iface : interfaces) {
        bool seen = false;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (!IsUsableIPv4(entry)) continue;
            const QString text = tr("%1[%2]").arg(iface.humanReadableName(), entry.ip().toString());
            _Struct_Net_WORK* record = nullptr;
            for (auto it = m_mapNetWorks.begin(); it != m_mapNetWorks.end() && !record; ++it)
                if (it.key()->strMac == iface.hardwareAddress()) record = it.key();
            // An interface without a record gets a new item. Marking it seen stops its next
            // address from clearing the record just made.
            if (!record) {
                AddNetWorkItem(text, iface, entry);
                seen = true;
                continue;
            }
            // The first usable address of a known interface in this pass empties its set, so
            // addresses the interface no longer has are dropped; the later addresses accumulate.
            if (!seen) record->mapIPMask.clear();
            IsNetWorkExited(iface.hardwareAddress(), entry);
            QTreeWidgetItem* item = m_mapNetWorks.value(record);
            // With several addresses, the item ends up titled and tooltipped with the last one.
            item->setText(0, text);
            item->setData(0, Qt::UserRole, QSize(DEV_ITEM_NETWORK, int(entry.ip().toIPv4Address())));
            item->setExpanded(true);
            record->mapIPMask.insert(entry.ip().toIPv4Address(), entry.netmask().toIPv4Address());
            record->strMac = iface.hardwareAddress();
            SetNetWorkToolTip(item, text, iface, entry);
            seen = true;
        }
    }
}

bool QDevListWidget::IsIPReachable(StructNetWork& scNetWork, uint nIP) {
    for (auto it = scNetWork.mapIPMask.constBegin(); it != scNetWork.mapIPMask.constEnd(); ++it)
        if (((nIP ^ it.key()) & it.value()) == 0) return true;
    return false;
}

QTreeWidgetItem* QDevListWidget::NetWorkItemOf(unsigned int nHostIP, StructNetWork** ppNetWork) {
    for (auto it = m_mapNetWorks.begin(); it != m_mapNetWorks.end(); ++it) {
        // Matches the exact host address among each record's addresses; the first record holding
        // it wins.
        if (!it.key()->mapIPMask.contains(nHostIP)) continue;
        if (ppNetWork) *ppNetWork = it.key();
        return it.value();
    }
    return nullptr;
}

QTreeWidgetItem* QDevListWidget::GetCameraItem(long lCameraID) {
    if (!m_pTreeDevices) return nullptr;
    // A linear walk over the whole tree; a camera item is found by kind and id together, since a
    // network item's id is an address.
    for (QTreeWidgetItemIterator it(m_pTreeDevices); *it; ++it) {
        const int kind = KindOf(*it);
        if ((kind == DEV_ITEM_GIGE_CAMERA || kind == DEV_ITEM_USB_CAMERA) && IdOf(*it) == lCameraID) return *it;
    }
    return nullptr;
}

// ---- detection thread ----

void QDevListWidget::OnNewCamera(long lCameraID, bool bIsReachable, bool bAdd) {
    // An id that already has an item is ignored. So is a camera that is no longer in the registry,
    // because its reference is then null.
    if (!m_pItemGigE || !m_pItemUSB || GetCameraItem(lCameraID)) return;
    QCameraRef camera(lCameraID);
    if (!camera) return;
    const unsigned int type = camera->GetTLayerType();
    if (type == LM_CC_GIGE_DEVICE) {
        _LM_CC_DEVICE_INFO_ info;
        camera->GetLMCCDevInfo(info);
        StructNetWork* record = nullptr;
        if (QTreeWidgetItem* parent = NetWorkItemOf(info.SpecialInfo.stGigEInfo.nNetExport, &record)) {
            // The camera is reachable when its address lies in a subnet of that interface, or when
            // it was added by address (bAdd).
            const bool reachable = IsIPReachable(*record, info.SpecialInfo.stGigEInfo.nCurrentIp) || bAdd;
            OnNewGigeCamera(lCameraID, parent, reachable, bIsReachable);
        } else {
            // A camera whose interface is not listed goes straight under the GigE root and is
            // treated as reachable.
            OnNewGigeCamera(lCameraID, m_pItemGigE, true, bIsReachable);
        }
    } else if (type == LM_CC_USB3_DEVICE) {
        OnNewU3VCamera(lCameraID, m_pItemUSB);
    }
}

namespace {
QString GigEInfoText(const QString& label, const _LM_CC_DEVICE_INFO_& info, bool bNew) {
    const _LM_CC_GIGE_DEVICE_INFO_& g = info.SpecialInfo.stGigEInfo;
    QStringList rows;
    // The new and updated forms differ only in the padding of the Model and GateWay rows.
    rows << (bNew ? QDevListWidget::tr("Model:            ") : QDevListWidget::tr("Model:           ")) +
                Field(g.chModelName)
         << QDevListWidget::tr("Serial Number:    ") + Field(g.chSerialNumber)
         << QDevListWidget::tr("Version:               ") + Field(g.chDeviceVersion)
         << QDevListWidget::tr("IP Address:         ") + QFunction::GetIP(g.nCurrentIp)
         << QDevListWidget::tr("Subnet Mask:      ") + QFunction::GetIP(g.nCurrentSubNetMask)
         << (bNew ? QDevListWidget::tr("GateWay:           ") : QDevListWidget::tr("GateWay:            ")) +
                QFunction::GetIP(g.nDefultGateWay)
         << QDevListWidget::tr("MAC:                  ") + MacText(info);
    return label + "\r\n\r\n" + rows.join("\r\n");
}

QString UsbInfoText(const QString& label, const _LM_CC_DEVICE_INFO_& info, bool bNew) {
    const _LM_CC_USB3_DEVICE_INFO_& u = info.SpecialInfo.stUsb3Info;
    QStringList rows;
    rows << QDevListWidget::tr("Model:           ") + Field(u.chModelName)
         << QDevListWidget::tr("Serial Number:    ") + Field(u.chSerialNumber)
         << QDevListWidget::tr("Version:               ") + Field(u.chDeviceVersion)
         << QDevListWidget::tr("Vendor:    ") + Field(u.chVendorName)
         << QDevListWidget::tr("Device GUID:     ") + Field(u.chDeviceGUID);
    // The updated form ends with one more line break than the new form.
    return label + "\r\n\r\n" + rows.join("\r\n") + (bNew ? "" : "\r\n");
}

// What a camera's item shows (text, kind and id, tool tip); the camera takes the label as its name.
void ShowCameraItem(QTreeWidgetItem* item, const QString& text, int nKind, long lCameraID, QCamera* camera,
                    const QString& label, const QString& toolTip) {
    item->setText(0, text);
    item->setData(0, Qt::UserRole, QSize(nKind, int(lCameraID)));
    // The label without the "(Unreachable)" suffix becomes the camera's name.
    SetCameraName(camera, label);
    SetInfo(item, toolTip);
}
}  // namespace

void QDevListWidget::OnNewGigeCamera(long lCameraID, QTreeWidgetItem* pParentItem, bool bReachable, bool) {
    QCameraRef camera(lCameraID);
    if (!camera || !pParentItem) return;
    _LM_CC_DEVICE_INFO_ info;
    camera->GetLMCCDevInfo(info);
    auto* item = new QTreeWidgetItem(pParentItem);
    const QString label = CameraLabel(info);
    QString text = label;
    // Only the unreachable case sets a colour and tells the camera; a reachable new camera keeps
    // the default colour and the camera's own flag.
    if (!bReachable) {
        text += tr("(Unreachable)");
        item->setData(0, Qt::ForegroundRole, QBrush(kUnreachableNew));
        camera->SetCameraReachable(false);
    }
    ShowCameraItem(item, text, DEV_ITEM_GIGE_CAMERA, lCameraID, camera.get(), label, GigEInfoText(label, info, true));
}

void QDevListWidget::OnNewU3VCamera(long lCameraID, QTreeWidgetItem* pParentItem) {
    QCameraRef camera(lCameraID);
    if (!camera || !pParentItem) return;
    _LM_CC_DEVICE_INFO_ info;
    camera->GetLMCCDevInfo(info);
    auto* item = new QTreeWidgetItem(pParentItem);
    const QString label = CameraLabel(info);
    ShowCameraItem(item, label, DEV_ITEM_USB_CAMERA, lCameraID, camera.get(), label, UsbInfoText(label, info, true));
}

void QDevListWidget::OnUpdaterCamera(long lCameraID, bool bCanOpen) {
    if (!m_pItemGigE || !m_pItemUSB) return;
    QCameraRef camera(lCameraID);
    if (!camera) return;
    // A known camera without an item lost it with its interface; it is placed again.
    if (!GetCameraItem(lCameraID)) {
        OnNewCamera(lCameraID, bCanOpen);
        return;
    }
    const unsigned int type = camera->GetTLayerType();
    if (type == LM_CC_GIGE_DEVICE) OnUpdaterGigeCamera(lCameraID, bCanOpen);
    // Any other transport type leaves the item unchanged.
    if (type == LM_CC_USB3_DEVICE) OnUpdaterUSBCamera(lCameraID);
}

void QDevListWidget::OnUpdaterGigeCamera(long lCameraID, bool) {
    QTreeWidgetItem* item = GetCameraItem(lCameraID);
    QCameraRef camera(lCameraID);
    if (!item || !camera) return;
    _LM_CC_DEVICE_INFO_ info;
    camera->GetLMCCDevInfo(info);
    StructNetWork* record = nullptr;
    // Colour and reachability are updated only when the interface is known. Otherwise the text
    // below follows the flag the camera already held.
    if (NetWorkItemOf(info.SpecialInfo.stGigEInfo.nNetExport, &record)) {
        const bool reachable = IsIPReachable(*record, info.SpecialInfo.stGigEInfo.nCurrentIp);
        item->setData(0, Qt::ForegroundRole, QBrush(reachable ? kReachable : kUnreachable));
        camera->SetCameraReachable(reachable);
    }
    const QString label = CameraLabel(info);
    ShowCameraItem(item, camera->IsGigECameraReachable() ? label : label + tr("(Unreachable)"), DEV_ITEM_GIGE_CAMERA,
                   lCameraID, camera.get(), label, GigEInfoText(label, info, false));
}

void QDevListWidget::OnUpdaterUSBCamera(long lCameraID) {
    QTreeWidgetItem* item = GetCameraItem(lCameraID);
    QCameraRef camera(lCameraID);
    if (!item || !camera) return;
    _LM_CC_DEVICE_INFO_ info;
    camera->GetLMCCDevInfo(info);
    // Only values above 767 turn the item grey and mark the camera reachable; for lower values
    // both are left as they were.
    if (int(info.SpecialInfo.stUsb3Info.nbcdUSB) > 767) {
        item->setData(0, Qt::ForegroundRole, QBrush(kUsbUpdated));
        camera->SetCameraReachable(true);
    }
    const QString label = CameraLabel(info);
    ShowCameraItem(item, label, DEV_ITEM_USB_CAMERA, lCameraID, camera.get(), label, UsbInfoText(label, info, false));
}

void QDevListWidget::OnUpdaterCameraName(QString strName, long lCamId) {
    // Only the text changes; the kind, id and tool tip stay.
    if (QTreeWidgetItem* item = GetCameraItem(lCamId)) item->setText(0, strName);
}

void QDevListWidget::OnDeleteCamera(long lCameraID) {
    if (!m_pTreeDevices) return;
    QTreeWidgetItem* item = GetCameraItem(lCameraID);
    if (!item) return;
    m_pTreeDevices->removeItemWidget(item, 0);
    // Deleting the item removes it from the tree.
    delete item;
}

void QDevListWidget::ForEachCameraItem(const std::function<void(QTreeWidgetItem*)>& onGigE,
                                       const std::function<void(QTreeWidgetItem*)>& onUsb) {
    if (!m_pTreeDevices) return;
    // Listed first: a handler may change the tree.
    QList<QTreeWidgetItem*> items;
    // The items are collected before any handler runs, so handlers that delete or add items do not
    // disturb the walk.
    for (QTreeWidgetItemIterator it(m_pTreeDevices); *it; ++it) items << *it;
    for (QTreeWidgetItem* item : items) {
        if (KindOf(item) == DEV_ITEM_GIGE_CAMERA) onGigE(item);
        if (KindOf(item) == DEV_ITEM_USB_CAMERA) onUsb(item);
    }
}

void QDevListWidget::OnDetectDevFinished() {
    ForEachCameraItem([this](QTreeWidgetItem* item) { OnUpDateGigeItem(item); },
                      [this](QTreeWidgetItem* item) { OnUpDateUSBItem(item); });
    // Emitted after every camera item has been relabelled.
    emit SigUpdatePreTitle();
}

void QDevListWidget::OnUpDateUSBItem(QTreeWidgetItem* pItem) {
    QCameraRef camera(IdOf(pItem));
    if (!camera) return;
    _LM_CC_DEVICE_INFO_ info;
    camera->GetLMCCDevInfo(info);
    const QString label = CameraLabel(info);
    pItem->setText(0, label);
    SetCameraName(camera.get(), label);
}

void QDevListWidget::OnUpDateGigeItem(QTreeWidgetItem* pItem) {
    QCameraRef camera(IdOf(pItem));
    if (!camera) return;
    _LM_CC_DEVICE_INFO_ info;
    camera->GetLMCCDevInfo(info);
    const QString label = CameraLabel(info);
    // A camera found by discovery is relabelled from its stored info. A camera added by address is
    // asked for its current info through a temporary handle.
    if (!camera->GetRemoteCamera()) {
        pItem->setText(0, camera->IsGigECameraReachable() ? label : label + tr("(Unreachable)"));
        SetCameraName(camera.get(), label);
        return;
    }
    // A camera added by address: its name and serial number as the device reports them now.
    _LM_CC_DEVICE_INFO_ fresh = info;
    void* handle = nullptr;
    // If the handle cannot be made, the item keeps its text.
    if (LM_CC_CreateHandleWithoutLog(&handle, &fresh) != 0 || !handle) return;
    const int result = LM_CC_GetDeviceInfo(handle, &fresh);
    const _LM_CC_GIGE_DEVICE_INFO_& g = fresh.SpecialInfo.stGigEInfo;
    QString name = UserName(g.chUserDefinedName);
    // Without a user name, the maker and model are used with a space between them, unlike
    // CameraLabel.
    if (name.isEmpty()) name = QString("%1 %2").arg(Field(g.chManufacturerName), Field(g.chModelName));
    const QString serial = Field(g.chSerialNumber);
    QTextCodec* codec = QTextCodec::codecForName("GB18030");
    // The name goes through the codec when one is found, and left(50) keeps at most 50 bytes of
    // the converted text.
    if (codec) name = QString::fromUtf8(codec->fromUnicode(codec->toUnicode(name.toLatin1())).left(50));
    // The handle is destroyed before the result is checked, so it is freed on the failing path
    // too.
    LM_CC_DestroyHandle(handle);
    if (result != 0) return;
    pItem->setText(0, QString("%1 (%2)").arg(name, serial));
    // The camera's name is set to the label built from its stored info, not to the text just
    // shown.
    SetCameraName(camera.get(), label);
}

// ---- the central window's calls ----

bool QDevListWidget::GetCurrentItemData(QVariant& data) {
    if (!m_pTreeDevices || !m_pTreeDevices->currentItem()) return false;
    // On success this is the packed kind and id of the current item.
    data = m_pTreeDevices->currentItem()->data(0, Qt::UserRole);
    return true;
}

void QDevListWidget::OnCameraOpen(long lCameraID) {
    if (QTreeWidgetItem* item = GetCameraItem(lCameraID)) item->setData(0, Qt::FontRole, m_fontBold);
    // Only one camera is tracked as open; OnActionDeleteCam refuses to delete the camera with this
    // id.
    m_lOpenCameraID = lCameraID;
}

void QDevListWidget::OnCameraClose(long lCameraID) {
    if (QTreeWidgetItem* item = GetCameraItem(lCameraID)) item->setData(0, Qt::FontRole, m_fontNormal);
    // The close clears the open id whatever id is passed.
    m_lOpenCameraID = -1;
}

bool QDevListWidget::OnCheckCameraReachable(long lCameraID) {
    if (!GetCameraItem(lCameraID)) return false;
    bool reachable = false;
    {
        // The reference is held only in this scope and is released before the force-IP dialog can
        // open.
        QCameraRef camera(lCameraID);
        if (!camera) return false;
        reachable = camera->IsGigECameraReachable();
    }
    // An unreachable camera opens the force-IP dialog, but the result still reports the state from
    // before that dialog ran.
    if (!reachable) ForceDeviceIP(lCameraID);
    return reachable;
}

void QDevListWidget::OnAddRemoteCamera(long lCameraID) {
    // bAdd marks the camera reachable whatever its subnet; the new item then becomes the current
    // one.
    OnNewCamera(lCameraID, true, true);
    if (QTreeWidgetItem* item = GetCameraItem(lCameraID)) m_pTreeDevices->setCurrentItem(item);
}

void QDevListWidget::OnOptionsChanged() {
    QLocalCfg* cfg = QLocalCfg::Instance();
    if (cfg && m_pCheckAutoRefresh) m_pCheckAutoRefresh->setChecked(cfg->GetAutoScanNewDev());
}

// ---- user actions ----

void QDevListWidget::OnTreeItemClicked(QTreeWidgetItem* item, int) {
    if (!item) return;
    const int kind = KindOf(item);
    // Emitted for every item, including roots and interfaces, whose id is then 0 or an address.
    emit SigClickedTreeItem(kind, IdOf(item));
    const bool camera = kind == DEV_ITEM_GIGE_CAMERA || kind == DEV_ITEM_USB_CAMERA;
    if (m_pBtnCopy) m_pBtnCopy->setEnabled(camera);
    if (m_pBtnDelete) m_pBtnDelete->setEnabled(camera);
    // Adding is offered only on non-camera items; copying and deleting only on cameras.
    if (m_pBtnAdd) m_pBtnAdd->setEnabled(!camera);
}

void QDevListWidget::OnTreeSelectesChanged() {
    if (m_pTreeDevices) OnTreeItemClicked(m_pTreeDevices->currentItem(), 0);
}

void QDevListWidget::OnTreeItemDoubleClicked(QTreeWidgetItem* item, int) {
    const int kind = KindOf(item);
    const long id = IdOf(item);
    // Roots and interfaces are ignored, and so is a negative id.
    if ((kind != DEV_ITEM_GIGE_CAMERA && kind != DEV_ITEM_USB_CAMERA) || id < 0) return;
    bool reachable = false;
    {
        QCameraRef camera(id);
        if (!camera) return;
        // The same check is made for USB cameras; their flag is set only by OnUpdaterUSBCamera.
        reachable = camera->IsGigECameraReachable();
    }
    // A reachable camera is opened through the signal; otherwise the user is offered a new
    // address.
    if (reachable)
        emit SigOnOpenCamera(id);
    else
        ForceDeviceIP(id);
}

void QDevListWidget::OnDevListCunstomContextMenuRequested(const QPoint& pos) {
    if (!m_pTreeDevices || !m_pMenu || !m_pActionCopy || !m_pActionDelete || !m_pActionAddRemote) return;
    QTreeWidgetItem* item = m_pTreeDevices->itemAt(pos);
    if (!item) return;
    const int kind = KindOf(item);
    if (kind == DEV_ITEM_NETWORK) {
        m_pActionCopy->setEnabled(true);
        m_pActionAddRemote->setEnabled(true);
        m_pActionDelete->setEnabled(false);
    } else if (kind == DEV_ITEM_GIGE_CAMERA || kind == DEV_ITEM_USB_CAMERA) {
        m_pActionCopy->setEnabled(true);
        m_pActionDelete->setEnabled(true);
        m_pActionAddRemote->setEnabled(false);
    } else {
        // Roots give no menu.
        return;
    }
    // The actions work on the current item: the one the menu was opened on.
    m_pTreeDevices->setCurrentItem(item);
    // exec blocks until the menu closes and is shown at the pointer rather than at pos, which is
    // in the tree's viewport coordinates.
    m_pMenu->exec(QCursor::pos());
}

void QDevListWidget::OnActionCopy() {
    QClipboard* clipboard = QApplication::clipboard();
    if (!m_pTreeDevices || !clipboard || !m_pTreeDevices->currentItem()) return;
    // Roots have no kInfoRole text, so copying one puts an empty string on the clipboard.
    clipboard->setText(m_pTreeDevices->currentItem()->data(0, kInfoRole).toString(), QClipboard::Clipboard);
}

void QDevListWidget::OnActionDeleteCam() {
    if (!m_pTreeDevices) return;
    QTreeWidgetItem* item = m_pTreeDevices->currentItem();
    const int kind = KindOf(item);
    if (kind != DEV_ITEM_GIGE_CAMERA && kind != DEV_ITEM_USB_CAMERA) return;
    const long id = IdOf(item);
    // The open camera cannot be deleted until it is closed.
    if (id == m_lOpenCameraID) {
        QFunction::ShowMessage(this, tr("Please disconnect the camera before deleting it."), "", "", 1);
        return;
    }
    // The camera leaves the registry first. A later detection pass may find it again and add a new
    // item.
    if (QCameraContainer* registry = QCameraContainer::Instance()) registry->DelCameraByID(id);
    m_pTreeDevices->removeItemWidget(item, 0);
    delete item;
}

void QDevListWidget::ForceDeviceIP(long lCameraID) {
    _LM_CC_DEVICE_INFO_ info;
    {
        QCameraRef camera(lCameraID);
        if (!camera) return;
        camera->GetLMCCDevInfo(info);
    }
    unsigned int ip = 0;
    {
        // The dialog lives only in this scope; exec(false) returning anything but 1 is taken as a
        // cancel.
        QForceIPWidget dialog(this, 2);
        if (!dialog.InitWidget()) {
            dialog.Release();
            return;
        }
        dialog.SetCurDeviceIP(info.SpecialInfo.stGigEInfo.nCurrentIp);
        // A cancelled dialog leaves the device and the list as they were.
        if (dialog.exec(false) != 1) return;
        ip = dialog.GetEditIP();
    }
    void* handle = nullptr;
    // The handle is made from the info copied while the camera reference was held.
    if (LM_CC_CreateHandle(&handle, &info) != 0 || !handle) return;
    const int result = LM_GIGE_ForceIp(handle, ip);
    if (result != 0)
        QFunction::ShowMessage(this, tr("Editing IP address failed. The device may be\nin use by others."),
                               QFunction::GenerateCameraOperateError(result), "", 1);
    LM_CC_DestroyHandle(handle);
    // The list is refreshed even when the change failed, so it shows the device's real state.
    OnBtnRefresh();
}

// ---- refresh ----

void QDevListWidget::OnBtnRefresh() {
    // Unlike UpdateDevices, this does nothing once Release has cleared the tree or its roots.
    if (!m_pTreeDevices || !m_pItemGigE || !m_pItemUSB) return;
    RefreshNetWorks();
    StartDevDetectThread();
}

void QDevListWidget::UpdateDevices() {
    RefreshNetWorks();
    StartDevDetectThread();
}

void QDevListWidget::StartDevDetectThread() {
    // A pass already running is not restarted, so a refresh during a pass only updates the
    // interfaces.
    if (m_pDetectThread && !m_pDetectThread->isRunning()) m_pDetectThread->start(QThread::InheritPriority);
}

void QDevListWidget::OnCheckAutoScan(int state) {
    QLocalCfg* cfg = QLocalCfg::Instance();
    if (!m_pTimerAutoRefresh || !cfg) return;
    // Checked starts the timer with the 30 s interval; any other state stops it.
    if (state == Qt::Checked)
        m_pTimerAutoRefresh->start(kAutoRefreshMs);
    else
        m_pTimerAutoRefresh->stop();
    // The choice is stored, so the next start and OnOptionsChanged restore it.
    cfg->SetAutoScanNewDev(state == Qt::Checked);
}

void QDevListWidget::changeEvent(QEvent* pEvent) {
    QWidget::changeEvent(pEvent);
    if (pEvent && pEvent->type() == QEvent::LanguageChange) RefreshWidgetInfo();
}

void QDevListWidget::RefreshWidgetInfo() {
    // Returns if any control is missing, which is the case after Release.
    if (!m_pCheckAutoRefresh || !m_pBtnRefresh || !m_pActionCopy || !m_pActionDelete || !m_pActionAddRemote ||
        !m_pBtnCopy || !m_pBtnDelete || !m_pBtnAdd)
        return;
    m_pCheckAutoRefresh->setText(tr("Auto-Refresh"));
    m_pBtnRefresh->setToolTip(tr("Refresh"));
    m_pActionDelete->setText(tr("Delete"));
    m_pActionAddRemote->setText(tr("Add Remote Camera"));
    m_pActionCopy->setText(tr("Copy Information"));
    m_pBtnCopy->setToolTip(tr("Copy Information"));
    m_pBtnDelete->setToolTip(tr("Delete"));
    m_pBtnAdd->setToolTip(tr("Add Remote Camera"));
    // The cameras' information at once from what each camera last reported; the refresh then
    // asks the cameras again.
    ForEachCameraItem([this](QTreeWidgetItem* item) { OnUpdaterGigeCamera(IdOf(item), true); },
                      [this](QTreeWidgetItem* item) { OnUpdaterUSBCamera(IdOf(item)); });
    // The refresh then asks the cameras again.
    OnBtnRefresh();
}

void QDevListWidget::Release() {
    // The timer is stopped first, so no refresh can start a pass while the thread is being shut
    // down.
    if (m_pTimerAutoRefresh) m_pTimerAutoRefresh->stop();
    // The pass is told to stop and waited for, so no queued signal and no registry walk outlive us.
    if (m_pDetectThread) {
        // Disconnected before the wait, so signals the finishing pass has queued never reach a
        // half-released widget.
        disconnect(m_pDetectThread, nullptr, this, nullptr);
        m_pDetectThread->ExitThread();
        m_pDetectThread->wait();
        QKitStyle::DeleteAndClear(m_pDetectThread);
    }
    // Deleting the tree deletes every item, so the root pointers are cleared and the records,
    // whose items are gone, are freed.
    QKitStyle::DeleteAndClear(m_pTreeDevices);
    m_pItemGigE = m_pItemUSB = nullptr;
    qDeleteAll(m_mapNetWorks.keys());
    m_mapNetWorks.clear();
    QKitStyle::DeleteAndClear(m_pLabelBar);
    QKitStyle::DeleteAndClear(m_pCheckAutoRefresh);
    QKitStyle::DeleteAndClear(m_pBtnRefresh);
    QKitStyle::DeleteAndClear(m_pMenu);
    // Children of the widget; gone with it.
    m_pLayoutBar = nullptr;
    m_pLayoutMain = nullptr;
}
