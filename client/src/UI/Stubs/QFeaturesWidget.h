// Stand-in for the feature tree until its own folder is built: lists nothing, keeps the calls.
#ifndef QFEATURESWIDGET_H
#define QFEATURESWIDGET_H

#include <QString>
#include <QWidget>

#ifndef LM_FEATURES_UPDATE_TYPE_DEFINED
#define LM_FEATURES_UPDATE_TYPE_DEFINED
enum _FEATURES_UPDATE_TYPE_ { _FEATURES_UPDATE_ALL_ = 0 };
#endif

class QFeaturesWidget : public QWidget {
    Q_OBJECT
public:
    explicit QFeaturesWidget(QWidget* parent = nullptr);
    void OnCameraOpen(long lCameraID);
    void OnCameraClose(long lCameraID);
    void OnCameraStartShot();
    void OnCameraStopShot();
    void UpdateFeatures(_FEATURES_UPDATE_TYPE_ type, QString strName);
    void LoadCamFeatures();
    void SaveCamFeatures();
    void OnOptionsChanged();

signals:
    void SigCompressionModeChanged();

private:
    long m_lCameraID = -1;
};

#endif
