// Options page "Buffer": the SDK's stream buffers and the capture and recording queue.
#ifndef QBUFFERCFG_H
#define QBUFFERCFG_H

#include <QWidget>

class QGroupBoxEx;
class QLabel;
class QSpinBoxEx;

// Page widget whose child controls are parented to it, so Qt deletes them along with it.
class QBufferCfg : public QWidget {
    Q_OBJECT
public:
    explicit QBufferCfg(QWidget* parent);
    ~QBufferCfg() override;

    void Initialize();
    void SaveCfgInfo();
    void RefreshWidgetInfo();
    // Expose the two spin boxes directly to code outside the page.
    QSpinBoxEx* StreamBuffers() const { return m_pSdkBuffers; }
    QSpinBoxEx* SaveBuffers() const { return m_pSaveBuffers; }

protected:
    void changeEvent(QEvent* event) override;

private:
    bool InitWidget();
    bool InitCtrl();
    bool InitLayout();
    // The page connects no signals, so this step always succeeds.
    bool InitSignals() { return true; }
    // Nothing to free by hand: every control is a Qt child of the page.
    void Release() {}

    QGroupBoxEx* m_pSdkBox = nullptr;
    QSpinBoxEx* m_pSdkBuffers = nullptr;
    QLabel* m_pSdkUnit = nullptr;
    QLabel* m_pSdkText = nullptr;
    QGroupBoxEx* m_pSaveBox = nullptr;
    QSpinBoxEx* m_pSaveBuffers = nullptr;
    QLabel* m_pSaveUnit = nullptr;
    QLabel* m_pSaveText = nullptr;
};

#endif
