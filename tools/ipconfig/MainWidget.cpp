/*
 * The main window of an IP configurator for cameras. It shows the cameras held by QDeviceManager
 * in a table, an edit panel (Static IP, DHCP or LLA with address, mask, gateway and user ID) and a
 * panel of details. A refresh runs on QRefreshThread, which fills the manager; its end rebuilds
 * the table and selects the manager's operated device, and the selection then drives the panels
 * and the enabled state of every control. Save and Modify IP copy the selected device, apply the
 * edits and hand both copies to QSaveThread. The flags m_bRefreshing and m_bNoSaveRunning keep
 * Save and Modify IP off while either worker runs.
 */
#include "MainWidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "QDeviceManager.h"
#include "QIpAddressText.h"
#include "QLineEditEx.h"
#include "QMessageBoxDlg.h"
#include "QPushButtonEx.h"
#include "QPushButtonExColor.h"
#include "QRadioButtonEx.h"
#include "QRefreshThread.h"
#include "QSaveThread.h"
#include "QSetIpAddrDlg.h"
#include "QStaticLabel.h"
#include "ToolTable.h"

namespace {
constexpr int kColumnCount = 8;
// One width for each of the eight columns, in the header's order, passed to FitColumnsToTexts.
constexpr int kColumnWidths[kColumnCount] = {110, 100, 100, 120, 120, 120, 100, 80};
constexpr int kRowHeight = 37;
// CutUserId keeps at most this many UTF-8 bytes.
constexpr int kUserIdBytes = 16;  // the camera's field, which needs no terminating zero when full
constexpr int kAddressRowGap = 6;  // between the address edits, one under another

// SetEditValid switches an edit between these two styles.
const char* const kNormalEditStyle = "color:#666666; font-size:13px; font-family:\"Segoe UI\";";
const char* const kInvalidEditStyle = "color:red";

// For a base of ":/x", loads x.png for the normal state and x_hov, x_sel and x_dis for the Active,
// Selected and Disabled modes.
QIcon ButtonIcon(const QString& base) {
    QIcon icon(base + QStringLiteral(".png"));
    icon.addFile(base + QStringLiteral("_hov.png"), QSize(), QIcon::Active);
    icon.addFile(base + QStringLiteral("_sel.png"), QSize(), QIcon::Selected);
    icon.addFile(base + QStringLiteral("_dis.png"), QSize(), QIcon::Disabled);
    return icon;
}

// Uses only the desktop's width and height. For example, a desktop 1920 wide and a window 890 wide
// give x = 515.
void CentreOnScreen(QWidget* w) {
    const QRect desktop = QApplication::desktop()->geometry();
    w->move((desktop.width() - w->width()) / 2, (desktop.height() - w->height()) / 2);
}
}  // namespace

// The manager exists before InitWidget runs, because InitWidget's OnBtnRefresh hands it to the
// refresh thread. The frameless flag is set only when initialisation succeeded.
MainWidget::MainWidget(QWidget* parent) : QMainWindowEx(parent, true), m_pDevManager(new QDeviceManager) {
    m_bInitialised = InitWidget();
    if (m_bInitialised) setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
}

MainWidget::~MainWidget() {
    // Workers finish what they started; nothing is cut off in the middle.
    if (m_pRefreshThread != nullptr) m_pRefreshThread->wait();
    if (m_pSaveThread != nullptr) m_pSaveThread->wait();
    // The threads are deleted before the manager they write into.
    delete m_pRefreshThread;
    delete m_pSaveThread;
    delete m_pSetIpDlg;
    delete m_pDevManager;
}

// Controls, connections and layout must all exist before RetranslateUi sets their texts.
// UpdateListShow then shows the empty state, and OnBtnRefresh starts the first enumeration. The
// result becomes m_bInitialised, which OnBtnSave, changeEvent and closeEvent check.
bool MainWidget::InitWidget() {
    QString title = tr("IP Configurator");
    SetTitleText(title);
    resize(890, 650);
    // The steps run in order, and a failing step skips the rest.
    if (!CreatCtrls() || !InitSlots() || !InitLayout()) return false;
    RetranslateUi();
    UpdateListShow();
    OnBtnRefresh();
    return true;
}

bool MainWidget::CreatCtrls() {
    m_pDeviceTable = new QTableWidget(this);
    m_pDeviceTable->setObjectName(QStringLiteral("deviceTable"));
    m_pDeviceTable->setColumnCount(kColumnCount);
    m_pDeviceTable->horizontalHeader()->setStretchLastSection(true);
    m_pDeviceTable->horizontalHeader()->setFixedHeight(34);
    m_pDeviceTable->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pDeviceTable->horizontalHeader()->setHighlightSections(false);
    m_pDeviceTable->verticalHeader()->setVisible(false);
    // Read-only whole rows with a single selection, so currentRow names exactly one device of the
    // manager.
    m_pDeviceTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pDeviceTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pDeviceTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pDeviceTable->setShowGrid(false);
    m_pDeviceTable->setAlternatingRowColors(true);
    m_pDeviceTable->setContextMenuPolicy(Qt::CustomContextMenu);

    m_pSeparator = new QLabel(this);
    m_pSeparator->setFrameStyle(QFrame::HLine | QFrame::Sunken);

    m_pEditPanel = new QGroupBox(this);
    m_pStaticIpRadio = new QRadioButtonEx(m_pEditPanel);
    m_pStaticIpRadio->setObjectName(QStringLiteral("staticIpRadio"));
    m_pDhcpRadio = new QRadioButtonEx(m_pEditPanel);
    m_pDhcpRadio->setObjectName(QStringLiteral("dhcpRadio"));
    m_pLlaRadio = new QRadioButtonEx(m_pEditPanel);
    m_pLlaRadio->setObjectName(QStringLiteral("llaRadio"));
    for (QRadioButtonEx* radio : {m_pStaticIpRadio, m_pDhcpRadio, m_pLlaRadio})
        radio->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_pIpLabel = new QStaticLabel(m_pEditPanel);
    m_pMaskLabel = new QStaticLabel(m_pEditPanel);
    m_pGatewayLabel = new QStaticLabel(m_pEditPanel);
    m_pUserIdLabel = new QStaticLabel(m_pEditPanel);
    m_pIpEdit = new QLineEditEx(m_pEditPanel);
    m_pIpEdit->setObjectName(QStringLiteral("ipEdit"));
    m_pMaskEdit = new QLineEditEx(m_pEditPanel);
    m_pMaskEdit->setObjectName(QStringLiteral("maskEdit"));
    m_pGatewayEdit = new QLineEditEx(m_pEditPanel);
    m_pGatewayEdit->setObjectName(QStringLiteral("gatewayEdit"));
    m_pUserIdEdit = new QLineEditEx(m_pEditPanel);
    m_pUserIdEdit->setObjectName(QStringLiteral("userIdEdit"));
    for (QLineEditEx* edit : {m_pIpEdit, m_pMaskEdit, m_pGatewayEdit, m_pUserIdEdit}) {
        edit->setFixedHeight(20);
        edit->setStyleSheet(QLatin1String(kNormalEditStyle));
    }
    m_pSaveBtn = new QPushButtonExColor(m_pEditPanel);
    m_pSaveBtn->setObjectName(QStringLiteral("saveButton"));
    m_pSaveBtn->setFixedSize(90, 30);

    m_pDetailPanel = new QGroupBox(this);
    // The title (the camera's names) gets the room its text advances by; the base style's room
    // (the glyphs' outline) cuts the last character of some names.
    m_pDetailPanel->setStyleSheet(QStringLiteral("QGroupBox::title{padding:0px;}"));
    // Eight name and value rows, matching the eight-entry arrays in ShowDetailNames and
    // ShowDetailedInfo.
    for (int i = 0; i < 8; ++i) {
        m_pDetailNames[i] = new QStaticLabel(m_pDetailPanel);
        m_pDetailValues[i] = new QStaticLabel(m_pDetailPanel);
        m_pDetailValues[i]->setTextFormat(Qt::PlainText);  // camera texts are shown, never interpreted
    }

    m_pModifyIpBtn = new QPushButtonEx(ButtonIcon(QStringLiteral(":/Lumo/Resources/btn/forceip")), QString(), this);
    m_pModifyIpBtn->setObjectName(QStringLiteral("modifyIpButton"));
    m_pModifyIpBtn->setFixedSize(120, 26);
    m_pRefreshBtn = new QPushButtonEx(ButtonIcon(QStringLiteral(":/Lumo/Resources/btn/refresh")), QString(), this);
    m_pRefreshBtn->setObjectName(QStringLiteral("refreshButton"));
    m_pRefreshBtn->setFixedSize(90, 26);
    // F5 triggers the same clicked signal, so it ends in OnBtnRefresh.
    m_pRefreshBtn->setShortcut(QKeySequence(Qt::Key_F5));
    for (QPushButton* button : std::initializer_list<QPushButton*>{m_pModifyIpBtn, m_pRefreshBtn}) {
        button->setStyleSheet(QStringLiteral("QPushButton:hover{color:#2C88E5;} QPushButton:disabled{color:#EDEDED;}"));
    }
    // With autoDefault off, Return and Enter press no button; keyPressEvent decides what they do.
    for (QPushButton* button : std::initializer_list<QPushButton*>{m_pSaveBtn, m_pModifyIpBtn, m_pRefreshBtn})
        button->setAutoDefault(false);

    m_pBottomWidget = new QWidget(this);
    m_pBottomWidget->setFixedHeight(300);

    // The threads and the dialog have no parent; the destructor deletes them. The result is
    // whether the dialog initialised.
    m_pSaveThread = new QSaveThread();
    m_pRefreshThread = new QRefreshThread();
    m_pSetIpDlg = new QSetIpAddrDlg();
    return m_pSetIpDlg->IsInitialised();
}

bool MainWidget::InitSlots() {
    // The connections are joined with &&, so the first one that fails returns false and the rest
    // are not made.
    return connect(m_pStaticIpRadio, &QRadioButton::clicked, this, &MainWidget::OnSelectStaticIp) &&
           connect(m_pDhcpRadio, &QRadioButton::clicked, this, &MainWidget::OnSelectDHCP) &&
           connect(m_pLlaRadio, &QRadioButton::clicked, this, &MainWidget::OnSelectLLA) &&
           connect(m_pRefreshBtn, &QPushButton::clicked, this, &MainWidget::OnBtnRefresh) &&
           connect(m_pSaveBtn, &QPushButton::clicked, this, &MainWidget::OnBtnSave) &&
           connect(m_pDeviceTable, &QTableWidget::itemSelectionChanged, this, &MainWidget::OnSelectItemChanged) &&
           connect(m_pDeviceTable, &QTableWidget::itemClicked, this, &MainWidget::OnItemClicked) &&
           connect(m_pIpEdit, &QLineEdit::textChanged, this, &MainWidget::OnIpAddrChanged) &&
           connect(m_pMaskEdit, &QLineEdit::textChanged, this, &MainWidget::OnSubnetMaskChanged) &&
           connect(m_pGatewayEdit, &QLineEdit::textChanged, this, &MainWidget::OnGatewayChanged) &&
           connect(m_pSetIpDlg, &QSetIpAddrDlg::SigSetIpDlgOk, this, &MainWidget::OnSetIpDlgBtnOk) &&
           connect(m_pSaveThread, &QSaveThread::SigEndThread, this, &MainWidget::OnEndSaveThread) &&
           connect(m_pSaveThread, &QSaveThread::SigRefresh, this, &MainWidget::OnBtnRefresh) &&
           connect(m_pRefreshThread, &QRefreshThread::SigEndThread, this, &MainWidget::OnEndRefreshThread) &&
           connect(m_pModifyIpBtn, &QPushButton::clicked, this, &MainWidget::OnForceIpBtn) &&
           // The worker waits until the user has closed each message.
           connect(m_pSaveThread, &QSaveThread::SigShowMsg, this, &MainWidget::OnShowMsg,
                   Qt::BlockingQueuedConnection);
}

bool MainWidget::InitLayout() {
    auto* topBar = new QHBoxLayout;
    topBar->setContentsMargins(0, 0, 0, 0);
    topBar->setSpacing(0);
    topBar->addWidget(m_pRefreshBtn);
    topBar->addWidget(m_pModifyIpBtn);
    topBar->addStretch();

    auto* labels = new QVBoxLayout;
    auto* edits = new QVBoxLayout;
    for (QStaticLabel* label : {m_pIpLabel, m_pMaskLabel, m_pGatewayLabel}) {
        // The height matches the edits' fixed 20, so each label lines up with its edit.
        label->setFixedHeight(20);  // each beside its edit
        labels->addWidget(label);
    }
    for (QLineEditEx* edit : {m_pIpEdit, m_pMaskEdit, m_pGatewayEdit}) edits->addWidget(edit);
    auto* addressRow = new QHBoxLayout;
    addressRow->addLayout(labels);
    addressRow->addSpacing(5);
    addressRow->addLayout(edits);
    addressRow->addSpacing(5);
    auto* userRow = new QHBoxLayout;
    userRow->addWidget(m_pUserIdLabel);
    userRow->addSpacing(5);  // as far from its edit as the address labels are
    userRow->addWidget(m_pUserIdEdit);
    auto* saveRow = new QHBoxLayout;
    saveRow->addWidget(m_pSaveBtn);
    saveRow->addStretch();
    m_pEditLayout = new QVBoxLayout;
    m_pEditLayout->addSpacing(10);
    m_pEditLayout->addWidget(m_pStaticIpRadio);
    m_pEditLayout->addSpacing(20);
    m_pEditLayout->addLayout(addressRow);
    m_pEditLayout->addSpacing(10);
    m_pEditLayout->addWidget(m_pDhcpRadio);
    m_pEditLayout->addSpacing(10);
    m_pEditLayout->addWidget(m_pLlaRadio);
    m_pEditLayout->addSpacing(20);
    m_pEditLayout->addLayout(userRow);
    m_pEditLayout->addSpacing(20);
    m_pEditLayout->addLayout(saveRow);
    m_pEditLayout->setContentsMargins(10, 0, 10, 0);
    m_pEditLayout->setSpacing(0);
    // The inner layouts get no margins and no spacing; the loop below then gives the two address
    // columns their gap back.
    for (QLayout* l : std::initializer_list<QLayout*>{labels, edits, addressRow, userRow, saveRow}) {
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
    }
    // The address edits stand apart, each showing where it ends; the labels keep beside them.
    for (QBoxLayout* column : {labels, edits}) column->setSpacing(kAddressRowGap);
    m_pEditPanel->setLayout(m_pEditLayout);

    // The names and values fill grid rows 1 to 8, with names taking a fifth of the width.
    m_pDetailLayout = new QGridLayout;
    m_pDetailLayout->setContentsMargins(10, 5, 0, 5);
    m_pDetailLayout->setSpacing(0);
    m_pDetailLayout->setColumnStretch(0, 1);
    m_pDetailLayout->setColumnStretch(1, 4);
    for (int i = 0; i < 8; ++i) {
        m_pDetailLayout->addWidget(m_pDetailNames[i], i + 1, 0);
        m_pDetailLayout->addWidget(m_pDetailValues[i], i + 1, 1);
    }
    m_pDetailPanel->setLayout(m_pDetailLayout);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    bottom->addSpacing(10);
    // The edit panel gets a third of the bottom width and the details two thirds.
    bottom->addWidget(m_pEditPanel, 1);
    bottom->addSpacing(10);
    bottom->addWidget(m_pDetailPanel, 2);
    bottom->addSpacing(10);
    m_pBottomWidget->setLayout(bottom);

    m_pMainLayout = new QVBoxLayout;
    m_pMainLayout->setContentsMargins(10, 10, 10, 10);
    m_pMainLayout->setSpacing(0);
    m_pMainLayout->addLayout(topBar);
    m_pMainLayout->addWidget(m_pDeviceTable);
    m_pMainLayout->addWidget(m_pSeparator);
    m_pMainLayout->addSpacing(10);
    m_pMainLayout->addWidget(m_pBottomWidget);
    m_pMainLayout->addSpacing(10);
    SetLayoutEx(m_pMainLayout);
    return true;
}

// Runs at start and on every LanguageChange. Header texts change the column widths and the reason
// texts follow the language, so both are redone here.
void MainWidget::RetranslateUi() {
    QString title = tr("IP Configurator");
    SetTitleText(title);
    m_pStaticIpRadio->setText(tr("Static IP"));
    m_pDhcpRadio->setText(tr("DHCP"));
    m_pLlaRadio->setText(tr("LLA"));
    m_pIpLabel->setText(tr("IP Address:"));
    m_pMaskLabel->setText(tr("Subnet Mask:"));
    m_pGatewayLabel->setText(tr("Default Gateway:"));
    m_pUserIdLabel->setText(tr("Device User ID:"));
    m_pSaveBtn->setText(tr("Save"));
    m_pModifyIpBtn->setText(tr("Modify IP"));
    m_pRefreshBtn->setText(tr("Refresh"));
    // The header order must match the texts in AddListRow.
    m_pDeviceTable->setHorizontalHeaderLabels({tr("Model Name"), tr("Device User ID"), tr("Serial Number"),
                                               tr("MAC Address"), tr("Status"), tr("IP Configuration"),
                                               tr("IP Address"), tr("Subnet Mask")});
    FitColumns();
    ShowDetailNames();
    ShowGatewayReason();
}

void MainWidget::FitColumns() {
    FitColumnsToTexts(m_pDeviceTable, QVector<int>(std::begin(kColumnWidths), std::end(kColumnWidths)));
}

void MainWidget::ShowDetailNames() {
    // The order must match the values in ShowDetailedInfo.
    const QString names[8] = {tr("Model Name:"),      tr("Device User ID:"), tr("Serial Number:"), tr("MAC Address:"),
                              tr("IP Configurator:"), tr("IP Address:"),     tr("Subnet Mask:"),   tr("Default Gateway:")};
    for (int i = 0; i < 8; ++i) m_pDetailNames[i]->setText(names[i]);
}

// Keeps a prefix of whole characters whose UTF-8 size fits in 16 bytes, and counts a surrogate
// pair as one character. For example, 15 ASCII letters followed by "é" give 15 + 2 = 17 bytes, so
// the result is the 15 letters.
QString MainWidget::CutUserId(const QString& text) {
    QString result;
    int bytes = 0;
    // Whole characters only: a character that would not fit in full is left out.
    for (int i = 0; i < text.size(); ++i) {
        int length = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) length = 2;
        const QString character = text.mid(i, length);
        const int size = character.toUtf8().size();
        // Stops at the first character that does not fit; a smaller character after it is not
        // taken.
        if (bytes + size > kUserIdBytes) break;
        bytes += size;
        result += character;
        i += length - 1;
    }
    return result;
}

// The table row is used as the manager's index. This holds because UpdateListShow adds the rows in
// GetAllDevices order.
QDevice MainWidget::CurrentDevice() {
    QDevice device;
    m_pDevManager->GetOneDevice(m_pDeviceTable->currentRow(), device);
    return device;
}

// m_bNoSaveRunning is false from StartSave until OnEndSaveThread.
bool MainWidget::SaveRunning() const { return !m_bNoSaveRunning; }

void MainWidget::OnBtnRefresh() {
    // A call that comes before the controls exist does nothing.
    if (!m_pRefreshBtn) return;
    // The button goes off even when a refresh already runs; that run's end turns it back on.
    EnabledRefreshBtn(false);
    m_pDeviceTable->setFocus();
    if (m_bRefreshing) return;  // the running enumeration's end shows the list
    m_bRefreshing = true;
    // The library replaces its records while it enumerates: no save may start meanwhile.
    EnabledSaveBtn(false);
    EnabledEditIPBtn(false);
    m_pRefreshThread->wait();  // a finished run may still be returning from run()
    m_pRefreshThread->SetThreadInfo(m_pDevManager);
    m_pRefreshThread->start();
}

// The flag is cleared first: EnabledSaveBtn refuses while m_bRefreshing is set, and the selection
// made in UpdateListShow enables Save through it.
void MainWidget::OnEndRefreshThread() {
    m_bRefreshing = false;
    UpdateListShow();
    EnabledRefreshBtn(true);
}

void MainWidget::UpdateListShow() {
    {
        // Without the blocker, emptying the table would emit itemSelectionChanged into
        // OnSelectItemChanged while the rows are being removed.
        const QSignalBlocker block(m_pDeviceTable);
        m_pDeviceTable->clearContents();
        m_pDeviceTable->setRowCount(0);
    }
    QVector<QDevice> devices;
    m_pDevManager->GetAllDevices(devices);
    for (QDevice& device : devices) AddListRow(&device);
    FitColumns();
    if (devices.isEmpty()) {
        ShowNoDevices();
        return;
    }
    // Selecting the manager's operated device emits itemSelectionChanged, which fills the panels
    // and sets the controls.
    m_pDeviceTable->selectRow(m_pDevManager->GetTheOperaDevice());
}

void MainWidget::AddListRow(QDevice* pDevice) {
    const int row = m_pDeviceTable->rowCount();
    m_pDeviceTable->insertRow(row);
    m_pDeviceTable->setRowHeight(row, kRowHeight);
    const QString texts[kColumnCount] = {pDevice->m_strModelName, pDevice->m_strUserName, pDevice->m_strSerialNumber,
                                         pDevice->m_strMacAddress, pDevice->m_strStatus,  pDevice->m_strIPConfig,
                                         pDevice->m_strIPAddress,  pDevice->m_strSubnetMask};
    for (int c = 0; c < kColumnCount; ++c) m_pDeviceTable->setItem(row, c, new QTableWidgetItem(texts[c]));
    // The icon follows the status text: "free" text gives use.png, "unreachable" text gives
    // notreach.png, and any other text gives notuse.png. It is set in column 4, the Status column.
    QString icon = QStringLiteral(":/Lumo/Resources/notuse.png");
    if (pDevice->m_strStatus == QDevice::FreeText())
        icon = QStringLiteral(":/Lumo/Resources/use.png");
    else if (pDevice->m_strStatus == QDevice::UnreachableText())
        icon = QStringLiteral(":/Lumo/Resources/notreach.png");
    m_pDeviceTable->item(row, 4)->setIcon(QIcon(icon));
}

// The detail names are cleared too; ShowDetailedInfo writes them again.
void MainWidget::ShowNoDevices() {
    m_pStaticIpRadio->setChecked(true);
    m_pDetailPanel->setTitle(QString());
    for (int i = 0; i < 8; ++i) {
        m_pDetailNames[i]->clear();
        m_pDetailValues[i]->clear();
    }
    EnabledRadio(false);
    EnabledUserIDEdit(false);
    EnabledSaveBtn(false);
    EnabledEditIPBtn(false);
    EnabledStaticIPCtrls(false);
}

void MainWidget::OnSelectItemChanged() {
    // currentRow is -1 when nothing is selected.
    if (m_pDeviceTable->currentRow() < 0) return;
    QDevice device = CurrentDevice();
    ShowDeviceInfo(&device);
    SetEnableCtrls(&device);
}

void MainWidget::OnItemClicked(QTableWidgetItem* pItem) {
    if (pItem == nullptr) return;
    QDevice device;
    m_pDevManager->GetOneDevice(pItem->row(), device);
    SetEnableCtrls(&device);
    ShowDeviceInfo(&device);
    SetEnableCtrls(&device);  // the texts just shown decide Save together with the status
}

void MainWidget::ShowDeviceInfo(QDevice* pDevice) {
    SelectRadioCtrl(pDevice);
    ShowDeviceUserId(pDevice);
    ShowDetailedInfo(pDevice);
}

// Setting the edit texts emits textChanged, which runs the validators, so the valid flags follow
// what is shown. An IP configuration other than Static IP or DHCP is shown as LLA.
void MainWidget::SelectRadioCtrl(QDevice* pDevice) {
    if (pDevice->m_strIPConfig == QDevice::StaticIpText()) {
        m_pStaticIpRadio->setChecked(true);
        m_pIpEdit->setText(pDevice->m_strIPAddress);
        m_pMaskEdit->setText(pDevice->m_strSubnetMask);
        m_pGatewayEdit->setText(pDevice->m_strGateway);
        return;
    }
    if (pDevice->m_strIPConfig == QDevice::DhcpText())
        m_pDhcpRadio->setChecked(true);
    else
        m_pLlaRadio->setChecked(true);
    ShowHostIp();
}

void MainWidget::ShowDeviceUserId(QDevice* pDevice) { m_pUserIdEdit->setText(pDevice->m_strUserName); }

void MainWidget::ShowDetailedInfo(QDevice* pDevice) {
    // For example, user name "Cam1" and serial number "S42" give the title "Cam1(S42)".
    m_pDetailPanel->setTitle(QStringLiteral("%1(%2)").arg(pDevice->m_strUserName, pDevice->m_strSerialNumber));
    const QString values[8] = {pDevice->m_strModelName,  pDevice->m_strUserName,  pDevice->m_strSerialNumber,
                               pDevice->m_strMacAddress, pDevice->m_strIPConfig,  pDevice->m_strIPAddress,
                               pDevice->m_strSubnetMask, pDevice->m_strGateway};
    ShowDetailNames();  // they come back after ShowNoDevices emptied them
    for (int i = 0; i < 8; ++i) m_pDetailValues[i]->setText(values[i]);
}

void MainWidget::ShowHostIp() {
    const quint32 host = CurrentDevice().GetNetExport();
    const QString prefix = QString::asprintf("%u.%u.%u.", (host >> 24) & 0xFF, (host >> 16) & 0xFF, (host >> 8) & 0xFF);
    m_pIpEdit->setText(prefix);
    m_pMaskEdit->setText(QStringLiteral("255.255.255.0"));
    m_pGatewayEdit->setText(prefix + QStringLiteral("254"));
}

// Chooses the controls by status. A free device enables everything, with the address edits on only
// under Static IP. An unreachable device under Static IP leaves only the address edit, Save and
// Modify IP. An unreachable device otherwise leaves only Modify IP. A device in use enables
// nothing. Any other status changes nothing, and EnabledSaveBtn can still refuse Save.
void MainWidget::SetEnableCtrls(QDevice* pDevice) {
    const QString& status = pDevice->m_strStatus;
    const bool isStatic = m_pStaticIpRadio->isChecked();
    if (status == QDevice::FreeText()) {
        EnabledStaticIPCtrls(isStatic);
        EnabledRadio(true);
        EnabledUserIDEdit(true);
        EnabledSaveBtn(true);
        EnabledEditIPBtn(true);
    } else if (status == QDevice::UnreachableText() && isStatic) {
        EnabledIPAddr(true);
        EnabledSubMask(false);
        EnabledGateway(false);
        EnabledRadio(false);
        EnabledUserIDEdit(false);
        EnabledSaveBtn(true);
        EnabledEditIPBtn(true);
    } else if (status == QDevice::UnreachableText()) {
        EnabledStaticIPCtrls(false);
        EnabledRadio(false);
        EnabledUserIDEdit(false);
        EnabledSaveBtn(false);
        EnabledEditIPBtn(true);
    } else if (status == QDevice::InUseText()) {
        EnabledStaticIPCtrls(false);
        EnabledRadio(false);
        EnabledUserIDEdit(false);
        EnabledSaveBtn(false);
        EnabledEditIPBtn(false);
    }
}

void MainWidget::OnSelectStaticIp() {
    QDevice device = CurrentDevice();
    if (device.m_strIPConfig == QDevice::StaticIpText()) {
        m_pIpEdit->setText(device.m_strIPAddress);
        m_pMaskEdit->setText(device.m_strSubnetMask);
        m_pGatewayEdit->setText(device.m_strGateway);
    } else {
        ShowHostIp();
    }
    SetEnableCtrls(&device);
    // Validates whatever the edits now hold; this chains through the gateway check to
    // UpdateSaveBtn.
    OnIpAddrChanged(m_pIpEdit->text());
}

void MainWidget::OnSelectDHCP() {
    QDevice device = CurrentDevice();
    SetEnableCtrls(&device);
    // Turning the address edits off here also covers the statuses that SetEnableCtrls leaves
    // untouched.
    EnabledStaticIPCtrls(false);
}

void MainWidget::OnSelectLLA() {
    QDevice device = CurrentDevice();
    SetEnableCtrls(&device);
    EnabledStaticIPCtrls(false);
}

bool MainWidget::CheckIsNumber(const QString& text) { return QIpAddressText::CheckIsNumber(text); }
bool MainWidget::CheckIpAble(const QString& text) { return QIpAddressText::CheckIpAble(text); }
bool MainWidget::CheckGatewayAble(const QString& text) { return QIpAddressText::CheckGatewayAble(text); }
bool MainWidget::CheckSubnetMask(const QString& text) { return QIpAddressText::CheckSubnetMask(text); }

void MainWidget::SetEditValid(QLineEditEx* pEdit, bool valid) {
    pEdit->setStyleSheet(QLatin1String(valid ? kNormalEditStyle : kInvalidEditStyle));
}

void MainWidget::UpdateSaveBtn() {
    // Save follows the texts only while the address edits count (Static IP); otherwise the
    // selection's status alone decides it.
    if (!m_pStaticIpRadio->isChecked()) return;
    if (!(m_bIpValid && m_bMaskValid && m_bGatewayValid)) {
        EnabledSaveBtn(false);
        return;
    }
    // With the texts valid, the status decides Save again rather than Save being turned on
    // directly.
    QDevice device = CurrentDevice();
    SetEnableCtrls(&device);
}

void MainWidget::OnIpAddrChanged(QString text) {
    m_bIpValid = CheckIpAble(text);
    SetEditValid(m_pIpEdit, m_bIpValid);
    OnGatewayChanged(m_pGatewayEdit->text());  // a gateway fits the address's subnet or not
}

void MainWidget::OnSubnetMaskChanged(QString text) {
    m_bMaskValid = CheckSubnetMask(text);
    SetEditValid(m_pMaskEdit, m_bMaskValid);
    OnGatewayChanged(m_pGatewayEdit->text());
}

void MainWidget::OnGatewayChanged(QString text) {
    // Once address and mask are sound, the gateway is none or another host of their subnet.
    const bool subnetKnown = m_bIpValid && m_bMaskValid;
    // Without a valid address and mask there is no subnet, so only the gateway's form is checked.
    m_bGatewayValid = subnetKnown ? QIpAddressText::CheckGatewayFor(text, m_pIpEdit->text(), m_pMaskEdit->text())
                                  : CheckGatewayAble(text);
    SetEditValid(m_pGatewayEdit, m_bGatewayValid);
    ShowGatewayReason();
    UpdateSaveBtn();
}

// Empty when the gateway is valid. Otherwise it names the range from HostRange when address and
// mask can be read.
QString MainWidget::GatewayReason() const {
    if (m_bGatewayValid) return QString();
    const QString gateway = m_pGatewayEdit->text();
    quint32 address = 0;
    quint32 mask = 0;
    quint32 first = 0;
    quint32 last = 0;
    // A gateway that is an address at all was refused for the subnet: name the range it must lie in.
    if (QIpAddressText::CheckGatewayAble(gateway) && QIpAddressText::ToValue(m_pIpEdit->text(), address) &&
        QIpAddressText::ToValue(m_pMaskEdit->text(), mask) && QIpAddressText::HostRange(address, mask, first, last))
        return tr("The default gateway must be another address of the IP address's subnet, from %1 to %2, or "
                  "0.0.0.0 for none.")
            .arg(QIpAddressText::FromValue(first), QIpAddressText::FromValue(last));
    // Used when the gateway is not an address, when the address or mask cannot be read, or when
    // HostRange gives no range.
    return tr("The default gateway must be an IP address, or 0.0.0.0 for none.");
}

void MainWidget::ShowGatewayReason() {
    const QString reason = GatewayReason();
    m_pGatewayEdit->setToolTip(reason);
    // A Save that is off says why when hovered, as the red edit does.
    m_pSaveBtn->setToolTip(m_pStaticIpRadio->isChecked() ? reason : QString());
}

void MainWidget::OnBtnSave() {
    // Works only after InitWidget has succeeded; the same save refusal follows.
    if (!m_bInitialised) return;
    if (SaveRunning()) {
        OnShowMsg(tr("Information"), tr("A save is still running. Please wait until it has finished."));
        return;
    }
    QDevice listed = CurrentDevice();
    QDevice edited = listed;
    if (m_pStaticIpRadio->isChecked()) {
        edited.m_strIPConfig = QDevice::StaticIpText();
        edited.m_strIPAddress = m_pIpEdit->text();
        edited.m_strSubnetMask = m_pMaskEdit->text();
        edited.m_strGateway = m_pGatewayEdit->text();
        quint32 address = 0;
        quint32 mask = 0;
        // Everything is checked again here, apart from the live flags, because Enter can also
        // reach this method. IsHostAddress is tested only here, so an address that passes the live
        // checks can still be refused at Save.
        const bool valid = CheckIpAble(edited.m_strIPAddress) && CheckSubnetMask(edited.m_strSubnetMask) &&
                           CheckGatewayAble(edited.m_strGateway) &&
                           QIpAddressText::ToValue(edited.m_strIPAddress, address) &&
                           QIpAddressText::ToValue(edited.m_strSubnetMask, mask) &&
                           QIpAddressText::IsHostAddress(address, mask) &&
                           QIpAddressText::CheckGatewayFor(edited.m_strGateway, edited.m_strIPAddress,
                                                           edited.m_strSubnetMask);
        if (!valid) {
            OnShowMsg(tr("Error"), tr("The IP address, subnet mask or default gateway is not valid."));
            return;
        }
    } else if (m_pDhcpRadio->isChecked()) {
        edited.m_strIPConfig = QDevice::DhcpText();
    } else {
        edited.m_strIPConfig = QDevice::LlaText();
    }
    // Only a name the user typed is written: a name read from the camera goes back untouched.
    if (m_pUserIdEdit->isModified() && m_pUserIdEdit->text() != listed.m_strUserName)
        edited.m_strUserName = CutUserId(m_pUserIdEdit->text());
    // listed is the device as shown before the edits, and edited carries them; the save thread
    // gets both.
    StartSave(listed, edited);
}

void MainWidget::StartSave(QDevice& listed, QDevice& edited) {
    if (SaveRunning()) {
        OnShowMsg(tr("Information"), tr("A save is still running. Please wait until it has finished."));
        return;
    }
    EnabledSaveBtn(false);
    EnabledRefreshBtn(false);
    EnabledEditIPBtn(false);
    m_pSaveThread->wait();  // the last save has reported its end; let its run() return
    m_pSaveThread->SetThreadInfo(m_pDevManager, &listed, &edited);
    // The flag is set before start, so a click during the run already sees a save running.
    m_bNoSaveRunning = false;
    m_pSaveThread->start();
}

void MainWidget::OnEndSaveThread() {
    m_bNoSaveRunning = true;
    // While the refresh the save asked for still runs, its end brings the buttons back.
    if (m_bRefreshing) return;
    EnabledRefreshBtn(true);
    QDevice device = CurrentDevice();
    SetEnableCtrls(&device);
}

void MainWidget::OnForceIpBtn() {
    QDevice device = CurrentDevice();
    m_pSetIpDlg->SetCurDevice(device);
    CentreOnScreen(m_pSetIpDlg);
    // The dialog blocks the rest of the application while it is open. Its OK emits SigSetIpDlgOk,
    // which leads to OnSetIpDlgBtnOk.
    m_pSetIpDlg->setWindowModality(Qt::ApplicationModal);
    m_pSetIpDlg->show();
}

void MainWidget::OnSetIpDlgBtnOk() {
    QDevice listed = CurrentDevice();
    // edited starts as the listed device, and the dialog overwrites the fields it changes.
    QDevice edited = listed;
    m_pSetIpDlg->GetModifiedDevice(edited);
    StartSave(listed, edited);
}

// Also reached from QSaveThread through the blocking connection, so that thread waits until exec
// returns.
void MainWidget::OnShowMsg(QString strTitle, QString strContent) {
    QMessageBoxDlg box(this, strTitle, strContent, false);
    CentreOnScreen(&box);
    box.exec(false);
}

void MainWidget::keyPressEvent(QKeyEvent* pEvent) {
    // Return and Enter save only from the three address edits, with no save running and Save
    // enabled. Anywhere else they are consumed without reaching the base class.
    if (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) {
        QWidget* focus = focusWidget();
        if ((focus == m_pIpEdit || focus == m_pMaskEdit || focus == m_pGatewayEdit) && !SaveRunning() &&
            m_pSaveBtn->isEnabled())
            OnBtnSave();
        return;
    }
    QMainWindowEx::keyPressEvent(pEvent);
}

void MainWidget::changeEvent(QEvent* pEvent) {
    // After a language change the texts are set again and a refresh is started; a refresh already
    // running is only joined by OnBtnRefresh's guard.
    if (pEvent->type() == QEvent::LanguageChange && m_bInitialised) {
        RetranslateUi();
        OnBtnRefresh();
    }
    QMainWindowEx::changeEvent(pEvent);
}

void MainWidget::closeEvent(QCloseEvent* pEvent) {
    // The window stays open while a save runs, and the user is told why.
    if (m_bInitialised && SaveRunning()) {
        pEvent->ignore();
        OnShowMsg(tr("Information"), tr("A save is still running. Please wait until it has finished."));
        return;
    }
    QMainWindowEx::closeEvent(pEvent);
}

void MainWidget::EnabledIPAddr(bool enable) {
    m_pIpLabel->setEnabled(enable);
    m_pIpEdit->setEnabled(enable);
}
void MainWidget::EnabledSubMask(bool enable) {
    m_pMaskLabel->setEnabled(enable);
    m_pMaskEdit->setEnabled(enable);
}
void MainWidget::EnabledGateway(bool enable) {
    m_pGatewayLabel->setEnabled(enable);
    m_pGatewayEdit->setEnabled(enable);
}
void MainWidget::EnabledStaticIPCtrls(bool enable) {
    EnabledIPAddr(enable);
    EnabledSubMask(enable);
    EnabledGateway(enable);
}
void MainWidget::EnabledRadio(bool enable) {
    m_pStaticIpRadio->setEnabled(enable);
    m_pDhcpRadio->setEnabled(enable);
    m_pLlaRadio->setEnabled(enable);
}
void MainWidget::EnabledUserIDEdit(bool enable) {
    m_pUserIdLabel->setEnabled(enable);
    m_pUserIdEdit->setEnabled(enable);
}
void MainWidget::EnabledSaveBtn(bool enable) {
    // No save while a refresh rebuilds the list or a save runs, nor from invalid static texts.
    const bool staticInvalid = m_pStaticIpRadio->isChecked() && !(m_bIpValid && m_bMaskValid && m_bGatewayValid);
    m_pSaveBtn->setEnabled(enable && !staticInvalid && !m_bRefreshing && m_bNoSaveRunning);
    ShowGatewayReason();
}
void MainWidget::EnabledRefreshBtn(bool enable) { m_pRefreshBtn->setEnabled(enable); }
void MainWidget::EnabledEditIPBtn(bool enable) {
    // The same refresh and save gates as Save, but the static texts play no part.
    m_pModifyIpBtn->setEnabled(enable && !m_bRefreshing && m_bNoSaveRunning);
}
