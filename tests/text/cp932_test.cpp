#include <gtest/gtest.h>
#include "text/cp932.h"
TEST(Cp932, Placeholder) { EXPECT_TRUE(hemlet::cp932::isLeadByte(0x81)); }
