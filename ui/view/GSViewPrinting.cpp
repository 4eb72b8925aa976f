// The printer settings that a document view prints with.

#include "ui/view/GSView.h"

#include <algorithm>
#include <cstring>

namespace {

// Holds the one registered printer driver and uses it to build a block of device settings for
// printing. PreparePrinterDeviceMode opens the printer, takes the given settings or reads the
// current ones, swaps the orientation if asked, and lets the driver complete the block.
// SetPrinterDriver must have run first, or the preparation fails. The driver is borrowed: nothing
// here deletes it.
GSPrinterDriver* g_printerDriver = nullptr;

std::uint32_t ReadLE32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// Closes the printer on every way out.
class OpenedPrinter
{
public:
    OpenedPrinter(GSPrinterDriver& driver, std::uint64_t handle) : m_driver(driver), m_handle(handle) {}
    ~OpenedPrinter() { m_driver.ClosePrinter(m_handle); }
    OpenedPrinter(const OpenedPrinter&) = delete;
    OpenedPrinter& operator=(const OpenedPrinter&) = delete;

private:
    GSPrinterDriver& m_driver;
    std::uint64_t m_handle;
};

} // namespace

void SetPrinterDriver(GSPrinterDriver* driver)
{
    g_printerDriver = driver;
}
GSPrinterDriver* GetPrinterDriver()
{
    return g_printerDriver;
}

bool PreparePrinterDeviceMode(const std::vector<std::uint8_t>* given, CWnd* owner,
                              const std::u16string& printer, bool flip, std::vector<std::uint8_t>& out)
{
    out.clear();
    GSPrinterDriver* driver = g_printerDriver;
    std::uint64_t handle = 0;
    if (!driver || !driver->OpenPrinter(printer, handle))
        return false;
    // From here on each return, failures included, closes the printer; before this line there is
    // no handle to close.
    OpenedPrinter opened(*driver, handle);
    const std::int32_t size = driver->GetDeviceSettingsSize(handle);
    if (size <= 0)
        return false;
    // The new block starts zero-filled: a smaller given block leaves the driver's extra fields 0,
    // never left-over memory.
    std::vector<std::uint8_t> block(std::size_t(size), 0);
    if (given) {
        // The smaller of the two sizes is copied: with 100 bytes given and a block of 220, bytes
        // 100 to 219 stay 0; of 300 given, the last 80 are dropped.
        std::memcpy(block.data(), given->data(), std::min(given->size(), block.size()));
    } else if (!driver->ReadDeviceSettings(handle, block.data(), block.size())) {
        return false;
    }
    // The orientation takes bytes 76 and 77, so a block under 78 bytes is left unflipped, as is
    // one whose mask does not mark the orientation as given.
    if (flip && block.size() >= kDeviceSettingsOrientationOffset + 2 &&
        (ReadLE32(block.data() + kDeviceSettingsFieldsOffset) & kDeviceSettingsOrientationField)) {
        std::uint8_t* orientation = block.data() + kDeviceSettingsOrientationOffset;
        const std::uint16_t value = std::uint16_t(orientation[0] | (orientation[1] << 8));
        std::uint16_t swapped = value;
        if (value == kOrientationPortrait)
            swapped = kOrientationLandscape;
        else if (value == kOrientationLandscape)
            swapped = kOrientationPortrait;
        orientation[0] = std::uint8_t(swapped);
        orientation[1] = std::uint8_t(swapped >> 8);
    }
    if (!driver->CompleteDeviceSettings(handle, owner, block.data(), block.size()))
        return false;
    out = std::move(block);
    return true;
}
