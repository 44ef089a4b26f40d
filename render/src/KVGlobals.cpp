// Definition order is construction order at load (and reverse destruction at unload):
// all of them live in this one file so that the order is fixed.
#include "KVGlobals.h"

const char g_chVersion[] = "V1.0.0.1, build20171031";

CRenderPortToHandle g_cRenderPortToHandle;
CKVMutex g_csContext;
CKVMutex g_csRenderManager;
CKVMutex g_csRenderPort[kKVPortCount];
CKVMutex g_csLock;
CKVDisplay g_KVDispaly;
