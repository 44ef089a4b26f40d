// The records crossing the library boundary keep one layout in both word sizes.
#include <gtest/gtest.h>

#include "LmU3vLink.h"

extern "C" size_t LmU3vDevInfoSizeFromC(void);

TEST(U3vRecords, LayoutIsTheSameInCAndCxxAndBothWordSizes) {
    EXPECT_EQ(LmU3vDevInfoSizeFromC(), 540u);
    EXPECT_EQ(sizeof(U3V_DEV_INFO_LIST_T), 8644u);
    EXPECT_EQ(offsetof(U3V_DEV_INFO_T, nReserved), 528u);
    EXPECT_EQ(sizeof(U3V_FRAME_INFO_T), 32u);
    EXPECT_EQ(sizeof(_LM_U3V_TRANSFER_INFO_T), 16u);
}
