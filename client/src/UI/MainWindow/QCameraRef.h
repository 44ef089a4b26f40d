// The camera holder belongs to the camera core; this path is kept for includes written against it.
#include "../../core/QCameraRef.h"
