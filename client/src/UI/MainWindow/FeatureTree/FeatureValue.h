// What the feature tree's reader sends for one feature, and which features a read covers.
#pragma once

#include <QMetaType>

// One feature's access mode and value as the reader read it; starts zero-filled and only the
// fields of the node's type are filled.
struct _FEATURE_VALUE_
{
    int nAccessMode = 0;
    bool bBoolValue = false;
    long long nIntValue = 0;
    long long nIntMax = 0;
    long long nIntMin = 0;
    // A Float's value and range in the node's own precision (not a float's: a maximum computed by
    // the camera may have no float inside the range next to it).
    double fFloatValue = 0;
    double fFloatMax = 0;
    double fFloatMin = 0;
    int nEnumValue = 0;
    char chStringValue[513] = {};
    int nStringMaxLength = 0;
};
Q_DECLARE_METATYPE(_FEATURE_VALUE_)

#ifndef LM_FEATURES_UPDATE_TYPE_DEFINED
#define LM_FEATURES_UPDATE_TYPE_DEFINED
enum _FEATURES_UPDATE_TYPE_
{
    FEATURES_UPDATE_ALL = 0,          // every feature of the tree
    FEATURES_UPDATE_INVALIDATED = 1,  // the invalidation list of one feature
    FEATURES_UPDATE_TLPARAMS = 2,     // the features "TLParamsLocked" locks
};
#endif
