/*
 * Gives sliders the kit's image-based look and a signal on mouse release. Both constructors call
 * InitLook. For a horizontal orientation it applies image rules for the groove, pages and handle;
 * for any other orientation it clears the style sheet. mouseReleaseEvent emits SigSaveParam before
 * the base class handles the release.
 */
#include "QSliderEx.h"
#include "QKitStyle.h"

QSliderEx::QSliderEx(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent)
{
    InitLook(orientation == Qt::Horizontal);
}

QSliderEx::QSliderEx(QWidget* parent) : QSlider(parent)
{
    InitLook(true);
}

void QSliderEx::InitLook(bool bHorizontal)
{
    // The sheet's #QSliderEx selectors match this object name, so the rules apply to this slider
    // and not to other widgets.
    setObjectName(QStringLiteral("QSliderEx"));
    if (bHorizontal) {
        setStyleSheet(QStringLiteral(
            "#QSliderEx::groove:horizontal{image:url(:/Lumo/Resources/slider/sliderbarnormal.png);height:2px;margin:1px 0;}"
            "#QSliderEx::add-page{border-image:url(:/Lumo/Resources/slider/sliderbarnormal.png);}"
            "#QSliderEx::sub-page{border-image:url(:/Lumo/Resources/slider/sliderbarnormal_act.png);}"
            "#QSliderEx::sub-page:horizontal:disabled{border-image:url(:/Lumo/Resources/slider/sliderbardis.png);}"
            "#QSliderEx::handle:horizontal{border-image:url(:/Lumo/Resources/slider/sliderhorizontalthumb.png);width:9px;height:14px;margin:-6 0px;}"
            "#QSliderEx::handle:horizontal:hover{border-image:url(:/Lumo/Resources/slider/sliderhorizontalthumb_hov.png);width:9px;height:14px;margin:-6 0px;}"
            "#QSliderEx::handle:horizontal:pressed{border-image:url(:/Lumo/Resources/slider/sliderhorizontalthumb_sel.png);width:9px;height:14px;margin:-6 0px;}"
            "#QSliderEx::handle:horizontal:disabled{border-image:url(:/Lumo/Resources/slider/sliderhorizontalthumb_dis.png);width:9px;height:14px;margin:-6 0px;}"));
    } else {
        // An empty sheet leaves the slider with the default style.
        setStyleSheet(QString());
    }
    QKitStyle::SetKitFont(this, 12);
}

void QSliderEx::mouseReleaseEvent(QMouseEvent* pEvent)
{
    // Emitted on every release over the slider, whether or not the value moved.
    emit SigSaveParam();
    QSlider::mouseReleaseEvent(pEvent);
}
