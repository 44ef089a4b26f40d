// What both tools do with their device tables' columns.
#pragma once

#include <QVector>

class QTableWidget;

// Each column as wide as given, or as its header text or its widest cell needs if that is more;
// the table then asks for room for all its columns, so a window that holds it shows every header
// and cell whole. Run again after the header texts change (a new language) and after the rows do.
void FitColumnsToTexts(QTableWidget* table, const QVector<int>& widths);
