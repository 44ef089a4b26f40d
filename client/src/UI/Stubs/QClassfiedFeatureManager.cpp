/*
 * Lazily creates one shared manager that only records a camera ID; ReleaseInstance deletes it, so
 * the next Instance call builds a fresh one.
 */
#include "QClassfiedFeatureManager.h"

QClassfiedFeatureManager* QClassfiedFeatureManager::ms_pInstance = nullptr;

QClassfiedFeatureManager* QClassfiedFeatureManager::Instance() {
    if (!ms_pInstance) ms_pInstance = new QClassfiedFeatureManager();
    return ms_pInstance;
}

void QClassfiedFeatureManager::ReleaseInstance() {
    delete ms_pInstance;
    ms_pInstance = nullptr;
}
