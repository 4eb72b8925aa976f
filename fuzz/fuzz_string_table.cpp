// String tables read from arbitrary bytes: the string table text file (into a text table and a
// numeric table), the archive form of a table, and the archive form of single strings. Whatever
// is read is written again and read back.
//
// The statuses of calls on the fuzzed data are dropped on purpose ((void)): failing is an expected
// answer to random input, and the target looks for crashes, hangs and sanitizer reports.

#include "foundation/file/GSFile.h"
#include "foundation/string/GSString.h"
#include "foundation/string/GSStringTable.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

namespace {

// Writes the table's text form into memory and reads it into a table of the same kind.
template <class Table> void RoundTripText(const Table& table)
{
    GSFile out(1024, 0);
    if (table.WriteTextStream(out) != 0)
        return;
    GSDynaArray<unsigned char> written = out.GetMemoryData();
    GSFile in(written);
    Table back;
    (void)back.ReadTextStream(in);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::Input input(data, size);
    if (input.Empty())
        return 0;
    const std::uint8_t control = input.First();
    GSDynaArray<unsigned char> bytes = input.Rest().Bytes();

    switch (control % 4) {
    case 0: {
        GSFile file(bytes);
        GSStringTable table(8, -100);
        if (control & 0x10)
            table.SetIgnoreCase(true);
        if (control & 0x20)
            table.SetSorted(0);
        (void)table.ReadTextStream(file);
        (void)table.LookupQuick(GSString("a"));
        RoundTripText(table);
        break;
    }
    case 1: {
        GSFile file(bytes);
        GSNumericStringTable table(8, -100);
        (void)table.ReadTextStream(file);
        RoundTripText(table);
        break;
    }
    case 2: {
        GSFile file(bytes);
        GSStringTable table;
        (void)table.ReadArchive(file);
        GSFile out(1024, 0);
        (void)table.WriteArchive(out);
        break;
    }
    default: {
        GSFile file(bytes);
        GSString text;
        while (text.Read(file) == 0 && file.GetBytesLeft() > 0) {
            GSFile out(64, 0);
            (void)text.Write(out);
        }
        break;
    }
    }
    return 0;
}
