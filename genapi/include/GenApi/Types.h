// Enumerations and list types of the GenApi node-map interfaces.
#pragma once

#include <GenICam.h>

namespace GenApi_3_0 {

using GenICam::gcstring;
using GenICam::gcstring_vector;

// The two trailing values count as implemented and available, but neither readable nor writable,
// in the tests at the end of this file.
typedef enum _EAccessMode {
    NI,                    // not implemented
    NA,                    // not available
    WO,                    // write only
    RO,                    // read only
    RW,                    // read and write
    _UndefinedAccesMode,
    _CycleDetectAccesMode  // reported while the mode of a node is being worked out
} EAccessMode;

// The four levels run 0 to 3 in the order given; the undefined value is set apart at 99.
typedef enum _EVisibility {
    Beginner = 0,
    Expert = 1,
    Guru = 2,
    Invisible = 3,
    _UndefinedVisibility = 99
} EVisibility;

typedef enum _ECachingMode { NoCache, WriteThrough, WriteAround, _UndefinedCachingMode } ECachingMode;

typedef enum _ERepresentation {
    Linear,
    Logarithmic,
    Boolean,
    PureNumber,
    HexNumber,
    IPV4Address,
    MACAddress,
    _UndefinedRepresentation
} ERepresentation;

typedef enum _EEndianess { BigEndian, LittleEndian, _UndefinedEndian } EEndianess;
typedef enum _ESign { Signed, Unsigned, _UndefinedSign } ESign;
typedef enum _EIncMode { noIncrement, fixedIncrement, listIncrement } EIncMode;
typedef enum _EDisplayNotation { fnAutomatic, fnFixed, fnScientific, _UndefinedEDisplayNotation } EDisplayNotation;
typedef enum _ENameSpace { Custom, Standard, _UndefinedNameSpace } ENameSpace;

// Numbered from 0 without gaps because GetInterfaceName indexes its name table by these values; a
// new entry must go into both at the same position.
typedef enum _EInterfaceType {
    intfIValue = 0,
    intfIBase = 1,
    intfIInteger = 2,
    intfIBoolean = 3,
    intfICommand = 4,
    intfIFloat = 5,
    intfIString = 6,
    intfIRegister = 7,
    intfICategory = 8,
    intfIEnumeration = 9,
    intfIEnumEntry = 10,
    intfIPort = 11
} EInterfaceType;

typedef enum _ELinkType {
    ctParentNodes,
    ctReadingChildren,
    ctWritingChildren,
    ctInvalidatingChildren,
    ctDependingNodes,
    ctTerminalNodes,
    ctValueChildren
} ELinkType;

// With ContentType_Auto, CreateNodeMap treats data starting with the ZIP signature "PK\3\4" as
// zipped, and anything else, including data under four bytes, as plain XML.
typedef enum _ECameraDescriptionFileContentType {
    ContentType_Auto,
    ContentType_Xml,
    ContentType_ZippedXml
} ECameraDescriptionFileContentType;

typedef enum _ECacheUsage {
    CacheUsage_Automatic,
    CacheUsage_ForceWrite,
    CacheUsage_ForceRead,
    CacheUsage_Ignore
} ECacheUsage;

// Readability and writability of an access mode.
inline bool IsReadable(EAccessMode m) { return m == RO || m == RW; }
inline bool IsWritable(EAccessMode m) { return m == WO || m == RW; }
inline bool IsImplemented(EAccessMode m) { return m != NI; }
// NA and NI are the only unavailable modes; NA is still implemented, so an NA node passes
// IsImplemented but fails IsAvailable.
inline bool IsAvailable(EAccessMode m) { return !(m == NA || m == NI); }

} // namespace GenApi_3_0

namespace GenApi = GenApi_3_0;
