// Process-wide objects of the library, built at load in the order of KVGlobals.cpp.
// Lock order: g_csRenderPort[port], g_csRenderManager (briefly), g_csContext, g_csLock.
#pragma once
#include "CKVDisplay.h"
#include "CKVMutex.h"
#include "CRenderPortToHandle.h"

extern CRenderPortToHandle g_cRenderPortToHandle;
extern CKVMutex g_csContext;         // held around every GL context switch
extern CKVMutex g_csRenderManager;   // guards the port table
extern CKVMutex g_csRenderPort[kKVPortCount];  // one per port, held by every call on it
extern CKVMutex g_csLock;            // held around every GLX and Xlib call
extern CKVDisplay g_KVDispaly;       // the one X display connection
extern const char g_chVersion[];
