#pragma once
// The ICC tag and type signatures that the profile reader, the profile, the writer and the
// standard profiles share inside colour/icc/.

#include "colour/icc/GSICCProfileReader.h"

#include <cstdint>

namespace gs::icc {

// Header.
constexpr std::uint32_t kSigAcsp = ICCSignature("acsp");
constexpr std::uint32_t kSigAppl = ICCSignature("APPL");
// The program as manufacturer and creator of the profiles it makes.
constexpr std::uint32_t kSigCreator = ICCSignature("QlMr");

// Tags.
constexpr std::uint32_t kSigDesc = ICCSignature("desc");
constexpr std::uint32_t kSigCprt = ICCSignature("cprt");
constexpr std::uint32_t kSigWtpt = ICCSignature("wtpt");
constexpr std::uint32_t kSigBkpt = ICCSignature("bkpt");
constexpr std::uint32_t kSigRTRC = ICCSignature("rTRC");
constexpr std::uint32_t kSigGTRC = ICCSignature("gTRC");
constexpr std::uint32_t kSigBTRC = ICCSignature("bTRC");
constexpr std::uint32_t kSigKTRC = ICCSignature("kTRC");
constexpr std::uint32_t kSigRXYZ = ICCSignature("rXYZ");
constexpr std::uint32_t kSigGXYZ = ICCSignature("gXYZ");
constexpr std::uint32_t kSigBXYZ = ICCSignature("bXYZ");
constexpr std::uint32_t kSigA2B0 = ICCSignature("A2B0");
constexpr std::uint32_t kSigA2B1 = ICCSignature("A2B1");
constexpr std::uint32_t kSigA2B2 = ICCSignature("A2B2");
constexpr std::uint32_t kSigB2A0 = ICCSignature("B2A0");
constexpr std::uint32_t kSigB2A1 = ICCSignature("B2A1");
constexpr std::uint32_t kSigB2A2 = ICCSignature("B2A2");
constexpr std::uint32_t kSigPseq = ICCSignature("pseq");

// Tag types.
constexpr std::uint32_t kSigMluc = ICCSignature("mluc");
constexpr std::uint32_t kSigCurv = ICCSignature("curv");
constexpr std::uint32_t kSigPara = ICCSignature("para");
constexpr std::uint32_t kSigXYZ = ICCSignature("XYZ ");
constexpr std::uint32_t kSigText = ICCSignature("text");
constexpr std::uint32_t kSigMft1 = ICCSignature("mft1");
constexpr std::uint32_t kSigMft2 = ICCSignature("mft2");

} // namespace gs::icc
