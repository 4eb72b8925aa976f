#pragma once
// Reference pictures of the toolkit's drawings, kept as small PNG fixtures in ui/tests/data/ and
// compared as the drawing tests compare theirs (QM_UPDATE_FIXTURES=1 writes them anew,
// QM_TEST_PICTURES=<folder> keeps a copy of every compared picture to look at).

#include "colour/theme/GSUITheme.h"
#include "drawing/tests/PictureFixtures.h"

namespace ui_test {

// Switches the dark interface on or off for a scope (the default setting is on).
class DarkInterfaceScope
{
public:
    explicit DarkInterfaceScope(bool dark) : m_was(IsDarkInterface()) { SetDarkInterface(dark); }
    ~DarkInterfaceScope() { SetDarkInterface(m_was); }
    DarkInterfaceScope(const DarkInterfaceScope&) = delete;
    DarkInterfaceScope& operator=(const DarkInterfaceScope&) = delete;

private:
    bool m_was;
};

inline std::string UIFixturePath(const std::string& name)
{
    return std::string(QM_SOURCE_DIR) + "/ui/tests/data/" + name + ".png";
}

inline void ExpectMatchesUIFixture(const PIC& drawn, const std::string& name, std::int32_t largest, double mean)
{
    if (const char* folder = std::getenv("QM_TEST_PICTURES"); folder && folder[0]) {
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(drawing_test::WritePNGFile(drawn, std::string(folder) + "/" + name + ".png"));
    }
    if (const char* update = std::getenv("QM_UPDATE_FIXTURES"); update && update[0] == '1') {
        EXPECT_TRUE(drawing_test::WritePNGFile(drawn, UIFixturePath(name)));
        return;
    }
    PIC expected = drawing_test::ReadPNGFile(UIFixturePath(name));
    ASSERT_FALSE(expected.IsEmpty()) << "no fixture " << UIFixturePath(name);
    drawing_test::PictureDifference d = drawing_test::ComparePictures(drawn, expected);
    ASSERT_TRUE(d.sameShape) << name;
    EXPECT_LE(d.largest, largest) << name;
    EXPECT_LE(d.mean, mean) << name;
}

} // namespace ui_test
