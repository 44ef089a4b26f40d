// The X display connection every sub-port of the process shares, opened at load.
#pragma once
#include <X11/Xlib.h>

class CKVDisplay {
 public:
  CKVDisplay();
  ~CKVDisplay();
  CKVDisplay(const CKVDisplay&) = delete;
  CKVDisplay& operator=(const CKVDisplay&) = delete;

  // Null when the display named by the environment could not be opened.
  Display* GetDispaly() const { return m_pDisplay; }

 private:
  Display* m_pDisplay;
};
