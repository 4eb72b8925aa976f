// The settings of this test program live in a store of its own, never the user's settings.

#include "foundation/settings/GSSettingsStore.h"

#include <gtest/gtest.h>

namespace {

class SettingsSandbox : public ::testing::Environment
{
public:
    void SetUp() override { ClearSettings(); }
};

const ::testing::Environment* const gSandbox = ::testing::AddGlobalTestEnvironment(new SettingsSandbox);

} // namespace
