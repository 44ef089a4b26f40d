// Lists the models of a multi-model firmware package and writes a one-model package.
#pragma once

#include <QVector>

#include "FirmwareCodec.h"
#include "QMainWindowEx.h"

class QGridLayout;
class QHBoxLayout;
class QLineEditEx;
class QPushButtonEx;
class QPushButtonExColor;
class QStaticLabel;
class QTableWidget;
class QVBoxLayout;

// Window that turns a multi-model package into a one-model package; its state is the model list
// and the two path fields.
class QSplitPacketDialog : public QMainWindowEx {
    Q_OBJECT
public:
    explicit QSplitPacketDialog(QWidget* parent = nullptr);

private slots:
    void OnBtnSelectBig();
    void OnBtnSelectSmall();
    void OnGenerateBtn();

private:
    // Appends the record and its table row together, keeping row numbers equal to m_vecModels
    // indices.
    void AddRow(const _DEV_TYPE_& record);
    // Blocks in a modal box until the user dismisses it.
    void ShowMessage(const QString& message);

    QVBoxLayout* m_pMainLayout = nullptr;
    QTableWidget* m_pTable = nullptr;
    QGridLayout* m_pGrid = nullptr;
    QStaticLabel* m_pBigLabel = nullptr;
    QLineEditEx* m_pBigEdit = nullptr;
    QPushButtonEx* m_pBtnBig = nullptr;
    QStaticLabel* m_pSmallLabel = nullptr;
    QLineEditEx* m_pSmallEdit = nullptr;
    QPushButtonEx* m_pBtnSmall = nullptr;
    QHBoxLayout* m_pBottomLayout = nullptr;
    QPushButtonExColor* m_pBtnSplit = nullptr;
    // Model records of the chosen big package, in table order; emptied each time a new package is
    // chosen.
    QVector<_DEV_TYPE_> m_vecModels;
};
