// Exported feature-file and user-set calls: a null file name is refused before the guard.
#include "LmDeviceApi.h"

#include "CCamCtrlGuard.h"
#include "CLmXmlParse.h"

namespace {
// The null-path check comes before the guard, so with a null file name even an invalid handle gets
// LM_E_PARAMETER. With a non-null path, a refused handle gets the guard's code.
template <class Op>
int FileCall(void* handle, const char* path, Op&& op) {
    if (!path) return static_cast<int>(LM_E_PARAMETER);
    // WithFiles decides whether the file op runs; op captures the path by reference and passes it
    // on unchanged.
    return CCamCtrlGuard::Guarded(handle, [&](CInterfaceManager* m) { return m->WithFiles(op); });
}
}  // namespace

extern "C" {

LM_CC_API int LM_CC_FeatureSave(void* handle, const char* strFileName) {
    return FileCall(handle, strFileName, [&](CLmXmlParse* x) { return x->FeatureSave(strFileName); });
}
LM_CC_API int LM_CC_FeatureLoad(void* handle, const char* strFileName) {
    return FileCall(handle, strFileName, [&](CLmXmlParse* x) { return x->FeatureLoad(strFileName); });
}
LM_CC_API int LM_CC_UserSetParamSave(void* handle, const char* strFileName, unsigned int nUserSetNum) {
    // The user-set number goes through unchanged; nothing here checks its range.
    return FileCall(handle, strFileName, [&](CLmXmlParse* x) { return x->UserSetParamSave(strFileName, nUserSetNum); });
}
LM_CC_API int LM_CC_UserSetParamLoad(void* handle, const char* strFileName, unsigned int nUserSetNum) {
    return FileCall(handle, strFileName, [&](CLmXmlParse* x) { return x->UserSetParamLoad(strFileName, nUserSetNum); });
}

}  // extern "C"
