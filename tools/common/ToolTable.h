// What both tools do with their device tables' headers.
#pragma once

#include <QVector>

class QTableWidget;

// Each column as wide as given, or as its header text needs if that is more; the table then
// asks for room for all its columns, so a window that holds it shows every header whole. Run
// again after the header texts change (a new language).
void FitColumnsToHeaders(QTableWidget* table, const QVector<int>& widths);
