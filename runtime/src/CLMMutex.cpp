/*
 * Ties an LM runtime mutex to this object's lifetime, with plain Enter and Leave.
 */
#include "CLMMutex.h"

#include "LmRuntime.h"

CLMMutex::CLMMutex() { LM_InitializeMutex(&m_mutex); }
CLMMutex::~CLMMutex() { LM_DeleteMutex(&m_mutex); }
void CLMMutex::Enter() { LM_EnterMutex(&m_mutex); }
void CLMMutex::Leave() { LM_LeaveMutex(&m_mutex); }
