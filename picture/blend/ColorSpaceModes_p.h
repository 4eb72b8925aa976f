#pragma once
// The colour-space based modes and the component transfer of the raster operation entries: each
// computes the blended colour of a chunk of pixels into a local row and composes that row onto the
// destination in normal mode through the entry of its depth, with the caller's source alpha,
// opacity, destination alpha and channel selection.

#include "picture/blend/BlendKernels_p.h"

#include <cstdint>

// Hue (257), luminosity (258), saturation (260), colour (261), lighter colour (27) and darker
// colour (28); flags: the incoming mode word (ROPFlagLab, ROPFlagBGR, ROPChannelSelect are read).
void ColourSpaceMode8(std::uint32_t mode, const BlendRow<std::uint8_t>& row, std::uint32_t flags);
void ColourSpaceMode16(std::uint32_t mode, const BlendRow<std::uint16_t>& row, std::uint32_t flags);
void ColourSpaceModeFloat(std::uint32_t mode, const BlendRow<float>& row, std::uint32_t flags);

// Every mode number the mode table does not list: components (mode bits 0-2) taken from the
// source in the target colour model (bits 0x580).
void ComponentTransfer8(std::uint32_t mode, const BlendRow<std::uint8_t>& row, std::uint32_t flags);
void ComponentTransfer16(std::uint32_t mode, const BlendRow<std::uint16_t>& row, std::uint32_t flags);
void ComponentTransferFloat(std::uint32_t mode, const BlendRow<float>& row, std::uint32_t flags);

constexpr bool IsColourSpaceMode(std::uint32_t mode)
{
    return mode == 27 || mode == 28 || mode == 257 || mode == 258 || mode == 260 || mode == 261;
}

// The flag bits that the normal-mode composition of a computed row keeps from the incoming word:
// the channel selection, and the BGR order by which a selection of three-component pixels is read.
constexpr std::uint32_t ComposeFlagsOf(std::uint32_t flags)
{
    return flags & (ROPChannelSelect | ROPFlagBGR);
}
