// What a camera's worker threads tell the window that drives it. The central window implements
// it and turns every call into a signal queued to the GUI thread, so the core needs no widget.
#ifndef QCAMERANOTICE_H
#define QCAMERANOTICE_H

#include <QString>

class QCameraNotice {
public:
    virtual ~QCameraNotice() = default;

    // Save thread: a message dialog (title, text, icon type of _MESSAGE_ICON_TYPE_).
    virtual void OnShowMsg(QString strTitle, QString strMsg, int nIconType) = 0;
    // Save thread: capture finished (text, folder of the saved images).
    virtual void OnShowSaveMsg(QString strMsg, QString strFolder) = 0;
    // Save thread: the capture button and menu entry show capture on or off.
    virtual void UpdateCaptureBtnAndAction(bool bCapturing) = 0;
    // Save thread: recording or capture has to stop (disk full, invalid path).
    virtual void OnStopRecording() = 0;
};

#endif
