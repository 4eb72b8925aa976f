// The font tests run against the package fonts alone.

#include "fonts/tests/FontTestSupport.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    fonttest::UsePackageFonts();
    return RUN_ALL_TESTS();
}
