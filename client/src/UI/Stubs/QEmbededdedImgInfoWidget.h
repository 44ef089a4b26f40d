// Stand-in for the embedded-information panel until its own folder is built.
#ifndef QEMBEDEDDEDIMGINFOWIDGET_H
#define QEMBEDEDDEDIMGINFOWIDGET_H

#include <QWidget>

class QEmbededdedImgInfoWidget : public QWidget {
    Q_OBJECT
public:
    explicit QEmbededdedImgInfoWidget(QWidget* parent = nullptr);
    void OnCameraOpen(long lCameraID);
    void OnCameraClose(long lCameraID);

public slots:
    void OnUpdateAllItems();

private:
    long m_lCameraID = -1;
};

#endif
