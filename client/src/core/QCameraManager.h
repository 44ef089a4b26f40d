// A camera manager object kept for the client's interface; it holds nothing.
#ifndef QCAMERAMANAGER_H
#define QCAMERAMANAGER_H

#include <QObject>

class QCameraManager : public QObject {
    Q_OBJECT
public:
    explicit QCameraManager(QObject* parent) : QObject(parent) {}
};

#endif
