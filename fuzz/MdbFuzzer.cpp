// A legacy Access file: the header check, the table reader on libmdb (run in
// this process here, where the program runs it in a child) and the mapping
// of its rows onto the task tables.
#include "alarmdesk/store/mdb/ImportTargets.h"
#include "alarmdesk/store/mdb/JetHeader.h"
#include "alarmdesk/store/mdb/MdbFileParser.h"
#include "alarmdesk/store/mdb/MdbSerial.h"
#include "alarmdesk/store/mdb/RowMapper.h"
#include "fuzz/support/FuzzApplication.h"
#include "fuzz/support/MemoryFile.h"

using namespace alarmdesk::legacy;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::ensureCoreApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const velmora::fuzz::MemoryFile file(QByteArrayView(data, qsizetype(size)));
    const JetHeader header = JetHeader::check(file.path());
    if (header.error != MdbReadError::None) {
        return 0;
    }
    QStringList names;
    for (const TargetTable& target : targetTables()) {
        names.append(target.name);
    }
    const std::optional<ParsedFile> parsed =
        deserialise(parseMdbFile(file.path(), names, header.pageCount));
    FUZZ_CHECK(parsed.has_value());
    for (const MdbTable& table : parsed->tables) {
        for (const TargetTable& target : targetTables()) {
            if (table.name.compare(target.name, Qt::CaseInsensitive) == 0) {
                const RowMapper::Result rows = RowMapper::map(table, target);
                FUZZ_CHECK(rows.ok || !rows.error.isEmpty());
            }
        }
    }
    return 0;
}
