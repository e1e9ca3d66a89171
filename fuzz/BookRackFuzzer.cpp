// The bookrack file: every whole record is read, its texts decode, and the
// record's bytes come back unchanged when it is written again.
#include <cstring>

#include "fuzz/support/FuzzApplication.h"
#include "fuzz/support/MemoryFile.h"
#include "velreader/rack/BookRack.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::ensureCoreApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(data, qsizetype(size));
    const velmora::fuzz::MemoryFile file(bytes);
    BookRack rack(file.path());
    FUZZ_CHECK(rack.LoadRack());
    FUZZ_CHECK(rack.size() == bytes.size() / FileData::kRecordSize);
    char out[FileData::kRecordSize];
    for (qsizetype i = 0; i < rack.size(); ++i) {
        const FileData* record = rack.at(i);
        (void)record->name();
        (void)record->path();
        record->toBytes(out);
        const char* in = reinterpret_cast<const char*>(data) + i * FileData::kRecordSize;
        // The last four bytes are filler, written as zero.
        FUZZ_CHECK(std::memcmp(out, in, FileData::kRecordSize - 4) == 0);
        FUZZ_CHECK(rack.find(rack.idAt(i)) == record);
    }
    if (rack.size() > 0) {
        FileData imported = FileData::forImport(rack.at(0)->path());
        FUZZ_CHECK(!imported.name().isEmpty() || rack.at(0)->path().isEmpty() ||
                   rack.at(0)->path().endsWith(u'/'));
    }
    return 0;
}
