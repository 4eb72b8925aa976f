#pragma once
// The native static text ("Static"): a label that shows its window text, wrapped into lines,
// aligned left, centred or right, in the interface font and text colour (dimmed when disabled).
// "&" marks the mnemonic of the control that follows it in the tab order and is not shown, unless
// the no-prefix style is set. A static text takes no input: the pointer passes through it.

#include "platform/window/core/WindowSystem.h"

#include <cstdint>

constexpr const char* kStaticClassName = "Static";

// Styles (the low two bits are the alignment).
constexpr std::uint32_t kStaticLeft = 0;
constexpr std::uint32_t kStaticCentre = 1;
constexpr std::uint32_t kStaticRight = 2;
constexpr std::uint32_t kStaticAlignMask = 3;
constexpr std::uint32_t kStaticNoPrefix = 0x80;

// Registers the class (once; true when it is there).
bool RegisterStaticClass();
