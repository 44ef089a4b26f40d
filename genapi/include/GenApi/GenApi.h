// Everything a caller of the node-map engine needs.
#pragma once

#include <GenICam.h>
#include <GenApi/Types.h>
#include <GenApi/Synch.h>
#include <GenApi/Interfaces.h>
#include <GenApi/Pointer.h>
#include <GenApi/NodeMapRef.h>
#include <GenApi/Persistence.h>
#include <GenApi/Filestream.h>
#include <GenApi/DescriptionZip.h>
