/*
 * Opens the default X display when built; closes it when destroyed.
 */
#include "CKVDisplay.h"

CKVDisplay::CKVDisplay() : m_pDisplay(XOpenDisplay(nullptr)) {}

CKVDisplay::~CKVDisplay() {
  if (m_pDisplay) XCloseDisplay(m_pDisplay);
  m_pDisplay = nullptr;
}
