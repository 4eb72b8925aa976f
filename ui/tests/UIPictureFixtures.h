#pragma once
// Reference pictures of the toolkit's drawings, kept as small PNG fixtures in ui/tests/data/ and
// compared as the drawing tests compare theirs (QM_UPDATE_FIXTURES=1 writes them anew,
// QM_TEST_PICTURES=<folder> keeps a copy of every compared picture to look at).

#include "colour/theme/GSUITheme.h"
#include "drawing/tests/PictureFixtures.h"
#include "platform/window/core/WindowSystem.h"

#include <vector>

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

inline void ExpectMatchesUIFixture(const PIC& drawn, const std::string& name, std::int32_t largest,
                                   double mean)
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

// The window's client pixels (as they stand in its backing store) as an RGB picture.
inline PIC WindowPicture(platform::WindowHandle window, std::int32_t width, std::int32_t height)
{
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    PIC shot(kPicTypeRGB, {width, height}, false);
    if (!platform::ReadWindowPixels(window, platform::Rect::FromSize(0, 0, width, height),
                                    platform::PixelBuffer{pixels.data(), width, height, width}))
        return shot;
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = shot.GetWritableRow(y);
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            row[3 * x] = std::uint8_t(p >> 16);
            row[3 * x + 1] = std::uint8_t(p >> 8);
            row[3 * x + 2] = std::uint8_t(p);
        }
    }
    return shot;
}

} // namespace ui_test
