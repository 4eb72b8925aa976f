#pragma once
// The fonts the font tests see: the faces of the packages the set-up installs (DejaVu core,
// Liberation 2 and the WenQuanYi Micro Hei collection) and nothing else the machine may have,
// with DejaVu Sans at 13 pixels as the desktop's interface font.

#include "fonts/catalogue/GSFontCatalogue.h"
#include "fonts/system/GSSystemFonts.h"
#include "fonts/value/GSFont.h"

#include <string>
#include <vector>

namespace fonttest {

inline const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";
inline const std::string kLiberation = "/usr/share/fonts/truetype/liberation2/";
inline const std::string kCollection = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

inline std::vector<std::string> PackageFonts()
{
    std::vector<std::string> files;
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
                             "DejaVuSansMono-Bold.ttf", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"})
        files.push_back(kDejaVu + name);
    for (const char* family : {"Mono", "Sans", "Serif"})
        for (const char* style : {"Regular", "Bold", "Italic", "BoldItalic"})
            files.push_back(kLiberation + "Liberation" + family + "-" + style + ".ttf");
    files.push_back(kCollection);
    return files;
}

// Installs a set of font files as the only fonts and starts from an empty catalogue.
inline void UseFonts(const std::vector<std::string>& files, const GSString& interfaceFamily = "DejaVu Sans",
                     float interfacePixelSize = 13.0f)
{
    UseFontFiles(files, interfaceFamily, interfacePixelSize);
    ResetCatalogue();
    GSFont::ResetInterfaceFonts();
}

inline void UsePackageFonts()
{
    UseFonts(PackageFonts());
}

} // namespace fonttest
