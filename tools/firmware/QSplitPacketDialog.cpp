/*
 * Splits a multi-model firmware package. Choosing the big package reads its model records into
 * m_vecModels and one table row each, choosing a target path fills the second field, and Split
 * repacks the model of the current row into that path. AddRow appends a record and its table row
 * together, so a row number indexes its record. Results and failures are shown in a window-modal
 * message box.
 */
#include "QSplitPacketDialog.h"

#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstring>
#include <vector>

#include "QLineEditEx.h"
#include "QMessageBoxDlg.h"
#include "QPushButtonEx.h"
#include "QPushButtonExColor.h"
#include "QStaticLabel.h"

QSplitPacketDialog::QSplitPacketDialog(QWidget* parent) : QMainWindowEx(parent) {
    QString title = tr("Split Packet");
    SetTitleText(title);
    resize(600, 400);

    m_pTable = new QTableWidget(this);
    m_pTable->setObjectName("ModelTable");
    m_pTable->setColumnCount(1);
    m_pTable->setHorizontalHeaderLabels({tr("Model Name")});
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTable->verticalHeader()->setVisible(false);
    m_pTable->horizontalHeader()->setStretchLastSection(true);
    m_pTable->horizontalHeader()->setFixedHeight(25);
    m_pTable->setStyleSheet("QTableWidget{font-size:13px;selection-background-color:#d0e0f9;}");

    m_pBigLabel = new QStaticLabel(tr("Select Big Packet:"), this);
    m_pBigEdit = new QLineEditEx(this);
    m_pBigEdit->setObjectName("BigPacketEdit");
    m_pBtnBig = new QPushButtonEx(tr("Select"), this);
    m_pBtnBig->setObjectName("SelectBigButton");
    m_pSmallLabel = new QStaticLabel(tr("Save Small Packet to:"), this);
    m_pSmallEdit = new QLineEditEx(this);
    m_pSmallEdit->setObjectName("SmallPacketEdit");
    m_pBtnSmall = new QPushButtonEx(tr("Select"), this);
    m_pBtnSmall->setObjectName("SelectSmallButton");
    m_pBtnSplit = new QPushButtonExColor(tr("Split"), this);
    m_pBtnSplit->setObjectName("SplitButton");
    // The three buttons share one fixed size; the casts let the initializer list hold a single
    // pointer type.
    for (QPushButton* b : {static_cast<QPushButton*>(m_pBtnBig), static_cast<QPushButton*>(m_pBtnSmall),
                           static_cast<QPushButton*>(m_pBtnSplit)})
        b->setFixedSize(90, 30);

    m_pGrid = new QGridLayout;
    m_pGrid->addWidget(m_pBigLabel, 0, 0);
    m_pGrid->addWidget(m_pBigEdit, 0, 1);
    m_pGrid->addWidget(m_pBtnBig, 0, 2);
    m_pGrid->addWidget(m_pSmallLabel, 1, 0);
    m_pGrid->addWidget(m_pSmallEdit, 1, 1);
    m_pGrid->addWidget(m_pBtnSmall, 1, 2);
    // Columns stretch 1:4:1, so the path fields take most of the width.
    m_pGrid->setColumnStretch(0, 1);
    m_pGrid->setColumnStretch(1, 4);
    m_pGrid->setColumnStretch(2, 1);
    m_pBottomLayout = new QHBoxLayout;
    m_pBottomLayout->addStretch();
    m_pBottomLayout->addWidget(m_pBtnSplit);
    m_pMainLayout = new QVBoxLayout;
    m_pMainLayout->addWidget(m_pTable);
    m_pMainLayout->addLayout(m_pGrid);
    m_pMainLayout->addLayout(m_pBottomLayout);
    SetLayoutEx(m_pMainLayout);

    connect(m_pBtnBig, SIGNAL(clicked()), this, SLOT(OnBtnSelectBig()));
    connect(m_pBtnSmall, SIGNAL(clicked()), this, SLOT(OnBtnSelectSmall()));
    connect(m_pBtnSplit, SIGNAL(clicked()), this, SLOT(OnGenerateBtn()));
}

void QSplitPacketDialog::OnBtnSelectBig() {
    // The list is cleared before the file dialog opens, so a cancelled choice leaves no rows and
    // Split has nothing to act on.
    m_vecModels.clear();
    m_pTable->setRowCount(0);
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Select Upgrade File"), QString(), tr("Upgrade File(*.dav)"));
    if (path.isEmpty()) return;
    m_pBigEdit->setText(path);
    const QByteArray file = QFile::encodeName(path);
    // A first call with no buffer asks only for the record count; zero or a negative count is
    // treated as failure.
    const int count = extract_dev_type(file.constData(), nullptr, 0);
    if (count <= 0) {
        ShowMessage(tr("Failed to split the packet."));
        return;
    }
    std::vector<_DEV_TYPE_> records(static_cast<size_t>(count));
    // The file may change between the two calls: only what both agree on is listed.
    const int again = extract_dev_type(file.constData(), records.data(), count);
    for (int i = 0; i < qMin(count, again); ++i) AddRow(records[size_t(i)]);
    // Reached when the second call returned no records.
    if (m_pTable->rowCount() == 0) {
        ShowMessage(tr("Failed to split the packet."));
        return;
    }
    // Selecting row 0 gives Split a current row without a click.
    m_pTable->selectRow(0);
    m_pTable->setFocus();
}

void QSplitPacketDialog::OnBtnSelectSmall() {
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Save Upgrade File"), QString(), tr("Upgrade File(*.dav)"));
    if (!path.isEmpty()) m_pSmallEdit->setText(path);
}

void QSplitPacketDialog::OnGenerateBtn() {
    // With no current row, currentRow is -1 and nothing happens. The path fields are not checked
    // here; repack receives whatever text they hold.
    const int row = m_pTable->currentRow();
    if (row < 0 || row >= m_vecModels.size()) return;
    // Paths go through QFile::encodeName, the local 8-bit file name encoding, because repack takes
    // C strings.
    const bool ok = repack(QFile::encodeName(m_pBigEdit->text()).constData(), m_vecModels.at(row).dev_type,
                           QFile::encodeName(m_pSmallEdit->text()).constData());
    ShowMessage(ok ? tr("Splitting packet completed.") : tr("Splitting packet failed."));
}

void QSplitPacketDialog::AddRow(const _DEV_TYPE_& record) {
    m_vecModels.append(record);
    const int row = m_pTable->rowCount();
    m_pTable->insertRow(row);
    m_pTable->setRowHeight(row, 34);
    // Model names come from the package: shown as plain text, never interpreted.
    char name[FIRM_NAME_LEN + 1] = {};
    // dev_name may fill all FIRM_NAME_LEN bytes with no terminator. The extra zeroed byte ends the
    // string, so fromLatin1 stops at the first NUL or after FIRM_NAME_LEN characters.
    memcpy(name, record.dev_name, FIRM_NAME_LEN);
    m_pTable->setItem(row, 0, new QTableWidgetItem(QString::fromLatin1(name)));
}

void QSplitPacketDialog::ShowMessage(const QString& message) {
    // QDialog::exec is called by its qualified name, bypassing any exec the box class declares.
    QMessageBoxDlg box(nullptr, 0);
    box.SetInfo(message, tr("Information"), "Lumo");
    box.setWindowModality(Qt::WindowModal);
    box.QDialog::exec();
}
