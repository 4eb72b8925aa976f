// The font tests run against the package fonts alone, with an application whose interface
// language is English.

#include "fonts/tests/FontTestSupport.h"
#include "foundation/tests/TestApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication application;
    fonttest::UsePackageFonts();
    return RUN_ALL_TESTS();
}
