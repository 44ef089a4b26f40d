// The look the feature pages share: white pages, grey captions, dark values; texts as they stand.
#ifndef FEATUREPAGELOOK_H
#define FEATUREPAGELOOK_H

#include <QLabel>
#include <QPalette>
#include <QWidget>

#include "QKitStyle.h"

namespace featurepage {

inline void SetWhiteBackground(QWidget* pPage) { QKitStyle::FillBackground(pPage, Qt::white); }

inline QLabel* Caption(const QString& text = QString()) {
    auto* pLabel = QKitStyle::PlainLabel(new QLabel(text));
    pLabel->setStyleSheet("color:#666666;font-size:13px;font-family:Segoe UI;");
    return pLabel;
}

inline QLabel* Value(const QString& text = QString()) {
    auto* pLabel = QKitStyle::PlainLabel(new QLabel(text));
    pLabel->setStyleSheet("color:#333333;font-size:13px;font-family:Segoe UI;");
    return pLabel;
}

// Increments and units come from the camera; one of 0 or less counts as 1, so that snapping
// to it never divides by zero.
inline int UsableStep(long long nStep) { return nStep > 0 && nStep <= 0x7fffffff ? static_cast<int>(nStep) : 1; }

}  // namespace featurepage

#endif
