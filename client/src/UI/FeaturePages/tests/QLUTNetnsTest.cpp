// The Lookup Table page against the simulated GigE camera in a namespace bed.
#include <gtest/gtest.h>
