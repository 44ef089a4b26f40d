// JPEG payloads for compressed streaming, declared with the other content a receiver checks.
#pragma once

#include "gigesim/TestPattern.h"
