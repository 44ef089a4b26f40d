/*
 * Main window of the firmware updater: it lists devices found by a refresh worker, lets the user
 * pick a free device and an upgrade file, and runs the upgrade on a second worker while a progress
 * bar follows it. Both workers report back through signals connected in InitSlots; their end
 * handlers re-enable the controls each run disabled. m_bRefreshing blocks upgrades while a list is
 * being built, and m_bClearBeforeNextRow keeps the old list visible until the next refresh
 * delivers its first row. Construction runs CreatCtrls, InitSlots and InitLayout in that order,
 * then starts the first refresh.
 */
#include "MainWidget.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "QDeviceManager.h"
#include "QLineEditEx.h"
#include "QMessageBoxDlg.h"
#include "QPushButtonEx.h"
#include "QRefreshThread.h"
#include "QSplitPacketDialog.h"
#include "QStaticLabel.h"
#include "QUpgradeThread.h"
#include "ToolTable.h"

namespace {
// Shared by the three caption labels.
const char kLabelStyle[] = "color:#666666;font-size:14px;font-family:\"Segoe UI\";";
// Height of each row and of the header; the header style sheet uses the same 34 pixels.
constexpr int kRowHeight = 34;
// One width per column, in the order of the header labels set in InitTable.
const QVector<int> kColumnWidths = {110, 100, 100, 120, 120, 100, 110};
}  // namespace

MainWidget::MainWidget(QWidget* parent) : QMainWindowEx(parent) {
    QPalette pal = palette();
    // White in every colour group, so the window looks the same when active, inactive or disabled.
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        pal.setBrush(QPalette::ColorGroup(group), QPalette::Window, QBrush(Qt::white));
    setPalette(pal);
    setAutoFillBackground(true);
    m_pManager = std::make_unique<QDeviceManager>();
    // The frameless flag is set only after every control, connection and layout was created.
    if (m_pManager && InitWidget()) setWindowFlags(Qt::FramelessWindowHint);
}

MainWidget::~MainWidget() = default;

// Read by closeEvent to refuse closing while the upgrade worker is busy.
bool MainWidget::IsUpgrading() const { return m_pUpgradeThread && m_pUpgradeThread->IsBusy(); }

bool MainWidget::InitWidget() {
    // Order matters: connections need the controls, and the layout places them; a failure stops
    // before the first refresh.
    if (!CreatCtrls() || !InitSlots() || !InitLayout()) return false;
    // The device list is filled once at start, as if Refresh had been pressed.
    OnBtnRefresh();
    return true;
}

bool MainWidget::CreatCtrls() {
    QString title = tr("Firmware Updater");
    SetTitleText(title);
    resize(800, 600);

    m_pTable = new QTableWidget(this);
    m_pTable->setObjectName("DeviceTable");
    InitTable();

    m_pSeparator = new QLabel(this);
    m_pSeparator->setFrameStyle(QFrame::HLine | QFrame::Sunken);

    m_pBtnRefresh = new QPushButtonEx(tr("Refresh"), this);
    m_pBtnRefresh->setObjectName("RefreshButton");
    m_pBtnRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    m_pBtnRefresh->setFixedSize(90, 26);
    m_pBtnRefresh->setStyleSheet(
        "#RefreshButton{border:none;background:white;color:#666666;font-size:14px;font-family:\"Segoe UI\";"
        "text-align:left;padding-left:22px;background-image:url(:/Lumo/Resources/btn/refresh.png);"
        "background-repeat:no-repeat;background-position:left center;}"
        "#RefreshButton:hover{color:#2C88E5;background-image:url(:/Lumo/Resources/btn/refresh_hov.png);}"
        "#RefreshButton:pressed{color:#2C88E5;background-image:url(:/Lumo/Resources/btn/refresh_sel.png);}"
        "#RefreshButton:disabled{color:#EDEDED;background-image:url(:/Lumo/Resources/btn/refresh_dis.png);}");

    m_pProgress = new QProgressBar(this);
    m_pProgress->setObjectName("UpgradeProgress");
    m_pProgress->setRange(0, 100);
    m_pProgress->setValue(0);
    m_pProgress->setAlignment(Qt::AlignCenter);
    m_pProgress->setTextVisible(false);
    m_pProgress->setStyleSheet(
        "QProgressBar{border:2px solid grey;border-radius:5px;text-align:center;}"
        "QProgressBar::chunk{background-color:#2C88E5;width:10px;margin:0.5px;}");

    m_pOperationLabel = new QStaticLabel(tr("Operation"), this);
    m_pFileLabel = new QStaticLabel(tr("Upgrade File:"), this);
    m_pSpareLabel = new QStaticLabel(this);
    for (QStaticLabel* label : {m_pOperationLabel, m_pFileLabel, m_pSpareLabel}) label->setStyleSheet(kLabelStyle);

    m_pFileEdit = new QLineEditEx(this);
    m_pFileEdit->setObjectName("UpgradeFileEdit");
    m_pFileEdit->setFixedHeight(25);
    m_pBtnOpen = new QPushButtonEx(tr("Open"), this);
    m_pBtnOpen->setObjectName("OpenButton");
    m_pBtnUpgrade = new QPushButtonEx(tr("Upgrade"), this);
    m_pBtnUpgrade->setObjectName("UpgradeButton");
    m_pBtnSplit = new QPushButtonEx(tr("Split Packet"), this);
    m_pBtnSplit->setObjectName("SplitButton");
    for (QPushButtonEx* b : {m_pBtnOpen, m_pBtnUpgrade, m_pBtnSplit}) b->setFixedSize(90, 30);
    // Upgrade controls start disabled; only ChooseRow enables them, for a known device whose
    // status is Free.
    EnableUpgradeCtrls(false);

    // Workers are created here so InitSlots can connect their signals next.
    m_pUpgradeThread = std::make_unique<QUpgradeThread>();
    m_pRefreshThread = std::make_unique<QRefreshThread>();
    return true;
}

void MainWidget::InitTable() {
    m_pTable->resize(500, 100);
    // Read-only and single-row, so a selection always names at most one device to upgrade.
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTable->horizontalHeader()->setHighlightSections(false);
    m_pTable->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const QStringList headers = {tr("Model Name"),  tr("Device User ID"), tr("Serial Number"),   tr("MAC Address"),
                                 tr("Status"),      tr("IP Address"),     tr("Firmware Version")};
    m_pTable->setColumnCount(headers.size());
    m_pTable->setHorizontalHeaderLabels(headers);
    m_pTable->setShowGrid(false);
    m_pTable->setFrameShape(QFrame::NoFrame);
    m_pTable->verticalHeader()->setVisible(false);
    m_pTable->horizontalHeader()->setStretchLastSection(true);
    m_pTable->horizontalHeader()->setFixedHeight(kRowHeight);
    m_pTable->setAlternatingRowColors(true);
    m_pTable->setStyleSheet(
        "QTableWidget{color:#666666;font-size:14px;font-family:\"Segoe UI\";background:white;"
        "alternate-background-color:#f7f7f7;selection-color:#2C88E5;selection-background-color:#d0e0f9;}"
        "QHeaderView,QHeaderView::section{font-size:14px;font-family:\"Segoe UI\";}"
        "QHeaderView::section{background-color:#879aad;color:white;border:none;height:34px;}"
        "QScrollBar:vertical{width:8px;background:transparent;}"
        "QScrollBar::handle:vertical{border-image:url(:/Lumo/Resources/scrollbar/scrollbar.png);}"
        "QScrollBar:horizontal{height:8px;background:transparent;}"
        "QScrollBar::handle:horizontal{border-image:url(:/Lumo/Resources/scrollbar/scrollbar2.png);}");
    // The header's own font is the sections', so its texts are measured as they are drawn.
    FitColumnsToTexts(m_pTable, kColumnWidths);
}

bool MainWidget::InitSlots() {
    QUpgradeThread* up = m_pUpgradeThread.get();
    QRefreshThread* rf = m_pRefreshThread.get();
    // String-based connections are checked only at run time; a misspelled signature makes connect
    // return false, and InitWidget then stops before the first refresh.
    return connect(m_pBtnRefresh, SIGNAL(clicked()), this, SLOT(OnBtnRefresh())) &&
           connect(m_pBtnOpen, SIGNAL(clicked()), this, SLOT(OnBtnOpen())) &&
           connect(m_pBtnUpgrade, SIGNAL(clicked()), this, SLOT(OnBtnUpgrade())) &&
           connect(m_pBtnSplit, SIGNAL(clicked()), this, SLOT(OnBtnSplit())) &&
           connect(up, SIGNAL(SigUpdateProgress(int)), this, SLOT(OnUpdateProgress(int))) &&
           connect(up, SIGNAL(SigRefresh()), this, SLOT(OnBtnRefresh())) &&
           connect(up, SIGNAL(SigShowMsg(QString, QString, QString)), this, SLOT(OnShowMsg(QString, QString, QString))) &&
           connect(up, SIGNAL(SigEndUpgrade()), this, SLOT(OnEndUpgradeRhread())) &&
           connect(rf, SIGNAL(SigEndThread()), this, SLOT(OnEndRefreshThread())) &&
           connect(m_pTable, SIGNAL(itemSelectionChanged()), this, SLOT(OnSelectItemChanged())) &&
           connect(m_pTable, SIGNAL(itemClicked(QTableWidgetItem*)), this, SLOT(OnItemClicked(QTableWidgetItem*))) &&
           connect(rf, SIGNAL(SigAddOneRow(QDevice*)), this, SLOT(OnAddOneDeviceRow(QDevice*))) &&
           connect(rf, SIGNAL(SigClearList()), this, SLOT(OnClearListWidget()));
}

bool MainWidget::InitLayout() {
    m_pTopLayout = new QHBoxLayout;
    m_pTopLayout->addWidget(m_pBtnRefresh);
    m_pTopLayout->addStretch();
    m_pFileLayout = new QHBoxLayout;
    m_pFileLayout->addWidget(m_pFileLabel);
    m_pFileLayout->addSpacing(5);  // the caption clear of its edit's frame
    m_pFileLayout->addWidget(m_pFileEdit);
    m_pFileLayout->addWidget(m_pBtnOpen);
    m_pFileLayout->addWidget(m_pBtnUpgrade);
    // The split command sits beside Upgrade, where the user looks for package tools.
    m_pFileLayout->addWidget(m_pBtnSplit);
    m_pMainLayout = new QVBoxLayout;
    m_pMainLayout->setContentsMargins(10, 10, 10, 10);
    m_pMainLayout->setSpacing(0);
    m_pMainLayout->addLayout(m_pTopLayout);
    m_pMainLayout->addWidget(m_pTable);
    m_pMainLayout->addWidget(m_pSeparator);
    m_pMainLayout->addWidget(m_pOperationLabel);
    m_pMainLayout->addLayout(m_pFileLayout);
    m_pMainLayout->addWidget(m_pSpareLabel);
    m_pMainLayout->addWidget(m_pProgress);
    SetLayoutEx(m_pMainLayout);
    return true;
}

void MainWidget::OnBtnRefresh() {
    if (!m_pManager || !m_pRefreshThread) return;
    // Refresh stays disabled and m_bRefreshing blocks upgrades until OnEndRefreshThread.
    m_pBtnRefresh->setEnabled(false);
    m_bRefreshing = true;
    EnableUpgradeCtrls(false);
    m_pRefreshThread->SetThreadInfo(m_pManager.get());
    // QThread::start does nothing while the thread is still running.
    m_pRefreshThread->start();
}

void MainWidget::OnBtnOpen() {
    // Stay-on-top is dropped while the file dialog is open so it is not hidden beneath this
    // window, then restored.
    setWindowFlags(windowFlags() & ~Qt::WindowStaysOnTopHint);
    // Changing window flags hides a Qt window, hence showNormal after each change.
    showNormal();
    const QString path = QFileDialog::getOpenFileName(this, tr("Select Upgrade File"), QString(),
                                                      tr("Upgrade File(*.dav *.bin)"));
    if (!path.isEmpty()) m_pFileEdit->setText(path);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    showNormal();
}

void MainWidget::OnBtnUpgrade() {
    const QString path = m_pFileEdit->text();
    // The path is checked before the selection, so a bad path warns even with no device chosen.
    if (!QFileInfo(path).isFile()) {
        OnShowMsg(tr("Warning"), tr("Invalid Path."), QString());
        return;
    }
    m_pProgress->setTextVisible(true);
    const QList<QTableWidgetSelectionRange> ranges = m_pTable->selectedRanges();
    if (ranges.isEmpty() || m_bRefreshing) return;
    // The device is copied into a member because the worker receives its address and uses it after
    // this method returns.
    if (!m_pManager->GetOneDevice(ranges.first().topRow(), m_selectedDevice)) return;
    // Table, upgrade controls and Refresh stay disabled until OnEndUpgradeRhread.
    m_pTable->setEnabled(false);
    EnableUpgradeCtrls(false);
    m_pBtnRefresh->setEnabled(false);
    m_pUpgradeThread->SetThreadInfo(&m_selectedDevice, path);
    m_pUpgradeThread->start();
}

void MainWidget::OnBtnSplit() {
    // Modal with no parent; exec blocks until the dialog closes.
    QSplitPacketDialog dialog(nullptr);
    dialog.QDialog::exec();
}

void MainWidget::OnUpdateProgress(int nValue) {
    // Values outside 0 to 100 are ignored rather than clamped.
    if (nValue >= 0 && nValue <= 100) m_pProgress->setValue(nValue);
}

void MainWidget::OnShowMsg(QString strTitle, QString strContent, QString strDetail) {
    QMessageBoxDlg box(nullptr, 0);
    // Kept on top so the message is not hidden behind this stay-on-top window.
    box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    // SetInfo takes content, detail and title, not the order of this slot's arguments.
    box.SetInfo(strContent, strDetail, strTitle);
    box.setWindowModality(Qt::WindowModal);
    box.QDialog::exec();
}

void MainWidget::OnEndUpgradeRhread() {
    m_pTable->setEnabled(true);
    // Re-evaluates the current row so the upgrade controls follow the device's state after the
    // upgrade.
    ChooseRow(m_pTable->currentRow());
    m_pBtnRefresh->setEnabled(true);
    m_pProgress->setTextVisible(false);
}

void MainWidget::OnEndRefreshThread() {
    // Cleared before ChooseRow, which keeps the upgrade controls disabled while it is set.
    m_bRefreshing = false;
    m_pTable->selectRow(0);
    ChooseRow(m_pTable->currentRow());  // row 0 may have been chosen already
    m_pTable->setFocus();
    m_pBtnRefresh->setEnabled(true);
    // The old rows stay until the next refresh delivers its first row.
    m_bClearBeforeNextRow = true;
}

void MainWidget::OnItemClicked(QTableWidgetItem* pitem) {
    if (pitem) ChooseRow(pitem->row());
}

void MainWidget::OnSelectItemChanged() { ChooseRow(m_pTable->currentRow()); }

void MainWidget::ChooseRow(int nRow) {
    QDevice device;
    const bool known = m_pManager->GetOneDevice(nRow, device);
    // Compared with the translated "Free", so statuses must be produced with the same translation.
    EnableUpgradeCtrls(known && !m_bRefreshing && device.m_strStatus == tr("Free"));
}

void MainWidget::EnableUpgradeCtrls(bool bEnable) {
    // The file edit, Open and Upgrade change together; Refresh and Split are handled on their own.
    m_pFileEdit->setEnabled(bEnable);
    m_pBtnOpen->setEnabled(bEnable);
    m_pBtnUpgrade->setEnabled(bEnable);
}

void MainWidget::OnAddOneDeviceRow(QDevice* qDevice) {
    // Clearing is deferred to the first row of a new refresh, set up by OnEndRefreshThread.
    if (m_bClearBeforeNextRow) {
        m_pTable->setRowCount(0);
        m_bClearBeforeNextRow = false;
    }
    if (qDevice) AddListRow(*qDevice);
    FitColumnsToTexts(m_pTable, kColumnWidths);
}

void MainWidget::OnClearListWidget() {
    m_pTable->setRowCount(0);
    FitColumnsToTexts(m_pTable, kColumnWidths);
}

void MainWidget::AddListRow(const QDevice& device) {
    const int row = m_pTable->rowCount();
    m_pTable->insertRow(row);
    m_pTable->setRowHeight(row, kRowHeight);
    const QString texts[] = {device.m_strModelName,  device.m_strUserName, device.m_strSerialNumber,
                             device.m_strMacAddress, device.m_strStatus,   device.m_strIPAddress,
                             device.m_strFirmwareVersion};
    // One item per column, in the order of the header labels.
    for (int column = 0; column < 7; ++column) m_pTable->setItem(row, column, new QTableWidgetItem(texts[column]));
    QString icon = QStringLiteral(":/Lumo_Firmware_Updator/Resources/notuse.png");
    if (device.m_strStatus == tr("Free"))
        icon = QStringLiteral(":/Lumo_Firmware_Updator/Resources/use.png");
    else if (device.m_strStatus == tr("Unreachable"))
        icon = QStringLiteral(":/Lumo_Firmware_Updator/Resources/notreach.png");
    // Column 4 is Status; statuses other than Free and Unreachable keep the not-in-use icon.
    m_pTable->item(row, 4)->setIcon(QIcon(icon));
}

void MainWidget::closeEvent(QCloseEvent* event) {
    // Closing is refused while an upgrade runs, so an upgrade is not cut off midway.
    if (!IsUpgrading()) {
        event->accept();
        // The process ends with status 0 once the loop returns, after the workers are joined.
        QCoreApplication::exit(0);
        return;
    }
    OnShowMsg(tr("Warning"), tr("Failed to close the window."), tr("The camera is upgrading."));
    // Ignoring the event keeps the window open.
    event->ignore();
}
