// Stand-in for the feature dialog until the feature pages are built: an empty dialog.
#ifndef QCLASSIFIEDFEATURESWIDGET_H
#define QCLASSIFIEDFEATURESWIDGET_H

#include <QDialog>

class QClassifiedFeaturesWidget : public QDialog {
    Q_OBJECT
public:
    explicit QClassifiedFeaturesWidget(QWidget* parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    bool InitWidget();
    void SetCurCamera(long lCameraID);
    void UpdateCurrentPage();

signals:
    void SigClosedWidget();

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int r) override;

private:
    long m_lCameraID = -1;
};

#endif
