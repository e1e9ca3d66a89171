/*
 * Parses an Access file with libmdb and returns the chosen tables as serialised bytes.
 * parseMdbFile() opens the file, userTables() reads the catalog through the same TableReader that
 * later reads the data, and the names of all user tables are recorded before the wanted ones are
 * read. TableReader turns each row into QVariants, checking offsets against the page through
 * PageView. A broken rule throws CorruptFile, which drops everything read so far and leaves only
 * an error in the result.
 */
#include "alarmdesk/store/mdb/MdbFileParser.h"

// glib's C++ helpers must be seen before libmdb wraps its includes in extern "C".
#include <glib.h>

#include <mdbtools.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <QFile>
#include <QUuid>

#include "alarmdesk/store/mdb/JetText.h"
#include "alarmdesk/store/mdb/MdbSerial.h"
#include "alarmdesk/store/mdb/MdbTable.h"

namespace alarmdesk::legacy {

namespace {

// Keeps the low 13 bits of the row start that mdb_find_row reports and drops the bits above them.
constexpr int kOffsetMask = 0x1fff;
constexpr int kLongValueHeader = 12;
// The first word of a long value packs two things: the top two bits tell where the data is, the
// low 30 bits its length. With both top bits clear, the data is in a chain of rows.
constexpr quint32 kLongValueInline = 0x80000000u;
constexpr quint32 kLongValueOnePage = 0x40000000u;
constexpr quint32 kLongValueLengthMask = 0x3fffffffu;
// A memo or OLE value beyond this is taken for a damaged length field.
constexpr quint32 kLongValueLimit = 256u << 20;
// Catalog flags of system and hidden objects.
constexpr quint32 kSystemOrHidden = 0x80000002u;
// Definition page of the system catalog table MSysObjects.
constexpr unsigned long kCatalogPage = 2;

// Carries no detail, since every cause ends as the same Corrupt error in parseMdbFile().
struct CorruptFile {};

// With these deleters the libmdb objects are released also when CorruptFile unwinds the stack.
struct HandleCloser {
    void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
struct TableFree {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};

// The last byte is widened before the shift, because 0x80 or more shifted by 24 does not fit an
// int. The bytes 78 56 34 12 give 0x12345678.
quint32 le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (quint32{p[3]} << 24);
}

// A page with the bounds of the value that is read from it.
class PageView {
public:
    PageView(const unsigned char* page, int size) : m_page(page), m_size(size) {}

    // Comparing with `m_size - start` avoids the sum start + length, which could overflow. On a
    // 4096-byte page, start 4090 with length 6 passes and length 7 throws.
    const unsigned char* at(int start, int length) const {
        if (start < 0 || length < 0 || start > m_size || length > m_size - start) {
            throw CorruptFile{};
        }
        return m_page + start;
    }

private:
    const unsigned char* m_page;
    int m_size;
};

// Works on the page buffer of the shared handle, so the values of a row must be taken before the
// next row is fetched.
class TableReader {
public:
    TableReader(MdbHandle* mdb, qint64 pageCount)
        : m_mdb(mdb), m_pageSize(static_cast<int>(mdb->fmt->pg_size)), m_pageCount(pageCount) {}

    MdbTable read(MdbCatalogEntry* entry) {
        std::unique_ptr<MdbTableDef, TableFree> def(mdb_read_table(entry));
        // The column limit is checked before the count is used to size the field array and to walk
        // the columns.
        if (!def || !mdb_read_columns(def.get()) || def->num_cols > MDB_MAX_COLS) {
            throw CorruptFile{};
        }
        MdbTable table;
        table.name = QString::fromUtf8(entry->object_name);
        std::vector<::MdbColumn*> columns;
        for (unsigned i = 0; i < def->num_cols; ++i) {
            auto* col = static_cast<::MdbColumn*>(g_ptr_array_index(def->columns, i));
            columns.push_back(col);
            table.columns.append({QString::fromUtf8(col->name), col->col_type, col->col_size});
        }
        std::vector<MdbField> fields(def->num_cols);
        mdb_rewind_table(def.get());
        while (mdb_fetch_row(def.get())) {
            int start = 0;
            size_t length = 0;
            // cur_row has already moved past the row just fetched, hence the minus one.
            if (mdb_find_row(m_mdb, static_cast<int>(def->cur_row) - 1, &start, &length) != 0) {
                throw CorruptFile{};
            }
            // libmdb fills one field per column; another count means the row does not fit the
            // table definition.
            const int count = mdb_crack_row(def.get(), start & kOffsetMask, length, fields.data());
            if (count != static_cast<int>(def->num_cols)) {
                throw CorruptFile{};
            }
            QVariantList row(count);
            for (const MdbField& field : fields) {
                // Each field is placed by its colnum, not by its position in the array, so the
                // number must be a valid index for both `row` and `columns`.
                if (field.colnum < 0 || field.colnum >= count) {
                    throw CorruptFile{};
                }
                row[field.colnum] = value(*columns[field.colnum], field);
            }
            table.rows.append(row);
        }
        // A page lost to truncation or damage ends libmdb's scan early without an
        // error; the row count of the table definition tells.
        if (table.rows.size() != static_cast<qsizetype>(def->num_rows)) {
            throw CorruptFile{};
        }
        return table;
    }

private:
    // Turns one field into a QVariant; a null field gives an invalid one. Numbers, dates and texts
    // each have a fixed result type that users of the table can rely on.
    QVariant value(const ::MdbColumn& col, const MdbField& field) {
        // This must come before the null test, or every "no" would turn into a NULL.
        if (col.col_type == MDB_BOOL) {
            return !field.is_null;  // a yes/no value lives in the row's null mask
        }
        if (field.is_null) {
            return {};
        }
        const PageView page(m_mdb->pg_buf, m_pageSize);
        auto fixed = [&](int size) {
            // Both limits count: the field must be at least as long as its type needs, and those
            // bytes must lie within the page.
            if (field.siz < size) {
                throw CorruptFile{};
            }
            return page.at(field.start, size);
        };
        auto bytes = [&] { return QByteArrayView(page.at(field.start, field.siz), field.siz); };
        switch (col.col_type) {
            case MDB_BYTE:
                return int{*fixed(1)};
            case MDB_INT: {
                const unsigned char* p = fixed(2);
                // The cast to qint16 restores the sign: FF FF is first 65535 and then -1.
                return int{static_cast<qint16>(p[0] | (p[1] << 8))};
            }
            case MDB_LONGINT:
            case MDB_COMPLEX:
                return static_cast<int>(static_cast<qint32>(le32(fixed(4))));
            case MDB_FLOAT: {
                float f;
                // The value can start at any offset in the page, so it is copied instead of read
                // through a float pointer, which needs alignment.
                std::memcpy(&f, fixed(4), sizeof f);
                return double{f};
            }
            case MDB_DOUBLE:
            // A date leaves here as the stored double, not as a QDateTime; column type and value
            // together tell what it is.
            case MDB_DATETIME: {
                double d;
                std::memcpy(&d, fixed(8), sizeof d);
                return d;
            }
            case MDB_MONEY:
                return money(fixed(8));
            case MDB_REPID:
                return QUuid::fromRfc4122(QByteArrayView(fixed(16), 16))
                    .toString(QUuid::WithBraces)
                    .toUpper();
            case MDB_NUMERIC: {
                // Called only for its checks: mdb_numeric_to_string gets just an offset and cannot
                // know where the field ends.
                fixed(17);
                std::unique_ptr<char, decltype(&g_free)> text(
                    mdb_numeric_to_string(m_mdb, field.start, col.col_scale, col.col_prec),
                    &g_free);
                return QString::fromUtf8(text.get());
            }
            case MDB_TEXT:
                return decodeJetText(bytes());
            case MDB_BINARY:
                return bytes().toByteArray();
            case MDB_MEMO:
                return decodeJetText(longValue(page, field));
            case MDB_OLE:
                return longValue(page, field);
            // A column of a type not listed yields NULL and does not fail the table.
            default:
                return {};
        }
    }

    // The value is a 64-bit count of ten-thousandths, formatted with integers so that no digit is
    // lost to rounding: -12345 gives "-1.2345" and 5 gives "0.0005".
    static QString money(const unsigned char* p) {
        qint64 units = 0;
        std::memcpy(&units, p, sizeof units);
        const bool negative = units < 0;
        // Negating as unsigned also works for the smallest qint64, whose positive counterpart does
        // not fit the signed type.
        const quint64 magnitude = negative ? 0 - static_cast<quint64>(units) : units;
        return QStringLiteral("%1%2.%3")
            .arg(negative ? QStringLiteral("-") : QString())
            .arg(magnitude / 10000)
            .arg(magnitude % 10000, 4, 10, QLatin1Char('0'));
    }

    // Memo and OLE values: a 12-byte reference in the row, the data inline or in
    // a chain of rows on long-value pages.
    QByteArray longValue(const PageView& page, const MdbField& field) {
        const unsigned char* head = page.at(field.start, kLongValueHeader);
        if (field.siz < kLongValueHeader) {
            throw CorruptFile{};
        }
        const quint32 word = le32(head);
        const quint32 total = word & kLongValueLengthMask;
        // Stops a damaged length before it can drive the reading of a huge chain.
        if (total > kLongValueLimit) {
            throw CorruptFile{};
        }
        if (word & kLongValueInline) {
            // Inline data is whatever follows the 12-byte header in the field, so a field of 30
            // bytes holds 18 bytes of data.
            const int length = field.siz - kLongValueHeader;
            return QByteArray(
                reinterpret_cast<const char*>(page.at(field.start + kLongValueHeader, length)),
                length);
        }
        quint32 pageRow = le32(head + 4);
        QByteArray data;
        if (word & kLongValueOnePage) {
            data = longValueRow(pageRow, nullptr);
        } else if ((word & ~kLongValueLengthMask) == 0) {
            // Each link starts with the reference of the next one; the chain can be
            // no longer than the file has pages.
            for (qint64 links = 0; pageRow != 0 && data.size() < total; ++links) {
                // Links that carry no data would never bring the size up to `total`, so a chain
                // that runs in a circle is stopped by its length.
                if (links >= m_pageCount) {
                    throw CorruptFile{};
                }
                data += longValueRow(pageRow, &pageRow);
            }
        } else {
            throw CorruptFile{};
        }
        // The last row can hold more than the value needs; the excess is cut off here.
        data.truncate(total);
        return data;
    }

    // With `next` the row begins with four bytes that refer to the next link, and these are not
    // part of the data. Without it the whole row is data.
    QByteArray longValueRow(quint32 pageRow, quint32* next) {
        void* buffer = nullptr;
        int start = 0;
        size_t length = 0;
        // The length is compared with the page size while still a size_t, so the cast to int below
        // cannot change it.
        if (mdb_find_pg_row(m_mdb, static_cast<int>(pageRow), &buffer, &start, &length) != 0 ||
            buffer == nullptr || length > static_cast<size_t>(m_pageSize)) {
            throw CorruptFile{};
        }
        const PageView page(static_cast<const unsigned char*>(buffer), m_pageSize);
        int skip = 0;
        if (next) {
            *next = le32(page.at(start, 4));
            skip = 4;
        }
        // A negative size from a length below `skip` is rejected by page.at() before a QByteArray
        // is made from it.
        const int size = static_cast<int>(length) - skip;
        return QByteArray(reinterpret_cast<const char*>(page.at(start + skip, size)), size);
    }

    MdbHandle* m_mdb;
    int m_pageSize;
    qint64 m_pageCount;
};

// The system catalog lists every object with its type, flags and definition page.
// libmdb's own catalog reader also parses the objects' property blobs, and loops
// without end on some damaged files; the catalog is read here as a plain table.
std::vector<std::unique_ptr<MdbCatalogEntry>> userTables(MdbHandle* mdb, TableReader& reader) {
    // Only the definition page and a name are needed to read the catalog like any other table, so
    // the entry is made by hand.
    MdbCatalogEntry catalog{};
    catalog.mdb = mdb;
    g_strlcpy(catalog.object_name, "MSysObjects", sizeof catalog.object_name);
    catalog.object_type = MDB_TABLE;
    catalog.table_pg = kCatalogPage;
    const MdbTable objects = reader.read(&catalog);
    const int idColumn = objects.columnIndex(QStringLiteral("Id"));
    const int nameColumn = objects.columnIndex(QStringLiteral("Name"));
    const int typeColumn = objects.columnIndex(QStringLiteral("Type"));
    const int flagsColumn = objects.columnIndex(QStringLiteral("Flags"));
    if (idColumn < 0 || nameColumn < 0 || typeColumn < 0 || flagsColumn < 0) {
        throw CorruptFile{};
    }
    std::vector<std::unique_ptr<MdbCatalogEntry>> tables;
    for (const QVariantList& row : objects.rows) {
        // Only the low seven bits are compared, so a higher bit set in the type does not hide a
        // table.
        const int type = row[typeColumn].toInt() & 0x7f;
        const quint32 flags = row[flagsColumn].toUInt();
        if (type != MDB_TABLE || (flags & kSystemOrHidden) != 0) {
            continue;
        }
        auto entry = std::make_unique<MdbCatalogEntry>();
        entry->mdb = mdb;
        entry->object_type = MDB_TABLE;
        // The low 24 bits of the object's Id are used as the number of its definition page.
        entry->table_pg = row[idColumn].toUInt() & 0x00ffffffu;
        entry->flags = static_cast<int>(flags);
        const QByteArray name = row[nameColumn].toString().toUtf8();
        // The length is counted in UTF-8 bytes, as libmdb stores it. A name that is too long fails
        // the file, since a cut one could match the wrong table.
        if (name.isEmpty() || name.size() > MDB_MAX_OBJ_NAME) {
            throw CorruptFile{};
        }
        g_strlcpy(entry->object_name, name.constData(), sizeof entry->object_name);
        tables.push_back(std::move(entry));
    }
    return tables;
}

}  // namespace

QByteArray parseMdbFile(const QString& path, const QStringList& tables, qint64 pageCount) {
    ParsedFile parsed;
    try {
        std::unique_ptr<MdbHandle, HandleCloser> mdb(
            mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS));
        if (!mdb) {
            throw CorruptFile{};
        }
        TableReader reader(mdb.get(), pageCount);
        const auto entries = userTables(mdb.get(), reader);
        // All names are collected, including those of tables that are not read, so the caller can
        // see what the file holds.
        for (const auto& entry : entries) {
            parsed.tableNames.append(QString::fromUtf8(entry->object_name));
        }
        for (const auto& entry : entries) {
            const QString name = QString::fromUtf8(entry->object_name);
            // An empty list selects every user table; otherwise names match in any case. A
            // requested name that the file lacks is no error here and is just absent from the
            // result.
            if (tables.isEmpty() || tables.contains(name, Qt::CaseInsensitive)) {
                parsed.tables.append(reader.read(entry.get()));
            }
        }
    } catch (const CorruptFile&) {
        // Tables read before the fault are thrown away, so a result is either complete or only an
        // error.
        parsed = ParsedFile{};
        parsed.error = MdbReadError::Corrupt;
    }
    // A corrupt file still gives regular output, with the error inside it, so the caller can tell
    // it from a parser that died.
    return serialise(parsed);
}

}  // namespace alarmdesk::legacy
