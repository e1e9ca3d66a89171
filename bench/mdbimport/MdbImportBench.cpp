/*
 * Times the stages of bringing a legacy task database over: mapping rows in memory, mapping and
 * writing them to a new database file, and reading a sample file from the disk. The first two take
 * their input from legacyRows, which builds it from targetTables(), so the columns follow the
 * target layout and no legacy file is needed. That input is made before the timed loop and stays
 * unchanged through it. The third stands apart and is skipped when its sample file is missing.
 */
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "alarmdesk/store/mdb/ImportTargets.h"
#include "alarmdesk/store/mdb/LegacyImport.h"
#include "alarmdesk/store/mdb/MdbDatabase.h"
#include "alarmdesk/store/mdb/RowMapper.h"

using namespace alarmdesk::legacy;

namespace {

// Serves tables straight from a list. The pointer from table() points into that list, so it holds
// only while the list is unchanged and the source lives; an unknown name gives null.
class MemorySource final : public TableSource {
public:
    const MdbTable* table(const QString& name) const override {
        for (const MdbTable& t : tables) {
            if (t.name == name) {
                return &t;
            }
        }
        return nullptr;
    }
    QList<MdbTable> tables;
};

// `rows` task rows in the legacy layout, every column filled, plus as many notes.
MemorySource legacyRows(int rows) {
    MemorySource source;
    for (const TargetTable& target : targetTables()) {
        MdbTable table;
        table.name = target.name;
        for (const ClockSchema::Column& column : target.columns) {
            // Stays the type for every column that is not text, a date or a boolean.
            int type = kMdbLong;
            if (column.kind == ClockSchema::Kind::Text) {
                type = column.name == u"content" ? kMdbMemo : kMdbText;
            } else if (column.kind == ClockSchema::Kind::DateTime) {
                type = kMdbDateTime;
            } else if (column.kind == ClockSchema::Kind::Boolean) {
                type = kMdbBool;
            }
            table.columns.append({column.name, type, 8});
        }
        for (int r = 0; r < rows; ++r) {
            QVariantList row;
            for (const MdbColumn& column : table.columns) {
                if (column.name == u"ID") {
                    // Counts from 1, so IDs are unique within a table.
                    row.append(r + 1);
                } else if (column.type == kMdbText || column.type == kMdbMemo) {
                    row.append(QStringLiteral("提醒事项 %1 — 早上八点开会").arg(r));
                } else if (column.type == kMdbDateTime) {
                    // The value counts days, so 1 / 1440 is one minute: each row is a minute after
                    // the last, and row 1440 lands on 45353.0.
                    row.append(45352.0 + r / 1440.0);
                } else if (column.type == kMdbBool) {
                    row.append(r % 2 == 0);
                } else {
                    // Cycles through 0 to 6; row 10 gets 3.
                    row.append(r % 7);
                }
            }
            table.rows.append(row);
        }
        source.tables.append(table);
    }
    return source;
}

void mapRows(benchmark::State& state) {
    const MemorySource source = legacyRows(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Maps the first target table only, which is why the item count below is not doubled as it
        // is in importRows.
        RowMapper::Result mapped = RowMapper::map(source.tables[0], targetTables()[0]);
        benchmark::DoNotOptimize(mapped.rows.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(mapRows)->Arg(10000)->Unit(benchmark::kMillisecond);

// Mapping and writing a new Clocks.db (one transaction, synced, renamed):
// `range(0)` task rows and as many notes.
void importRows(benchmark::State& state) {
    const MemorySource source = legacyRows(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(LegacyImport::kDatabaseFileName);
    for (auto _ : state) {
        const ImportResult result = LegacyImport::fromSource(source, path);
        if (result.status != ImportResult::Status::Imported) {
            state.SkipWithError("import failed");
            break;
        }
        state.PauseTiming();
        // Every pass must create the file anew, so the last result is removed, with the timer
        // stopped to keep the deletion out of the figure.
        QFile::remove(path);
        state.ResumeTiming();
    }
    // Doubled because the notes are written too: 10000 task rows make 20000 items per pass.
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(importRows)->Arg(10000)->Unit(benchmark::kMillisecond);

// Reading a real Jet 4 file, child process included.
void readSampleFile(benchmark::State& state) {
    const QString path = QStringLiteral(VELMORA_MDB_FIXTURES "/test2V2003.mdb");
    if (!QFile::exists(path)) {
        state.SkipWithError("sample file missing");
        return;
    }
    for (auto _ : state) {
        const MdbDatabase db = MdbDatabase::read(path);
        benchmark::DoNotOptimize(db.ok());
    }
}
BENCHMARK(readSampleFile)->Unit(benchmark::kMillisecond);

}  // namespace
