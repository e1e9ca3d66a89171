// Settings files: any bytes read as some settings; written out and read again
// they are the same settings, and a second writing gives the same bytes.
#include "fuzz/support/FuzzApplication.h"
#include "shared/platform/IniFile.h"

using velmora::platform::IniFile;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::ensureCoreApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(data, qsizetype(size));
    IniFile ini = IniFile::fromBytes(bytes);
    const QByteArray written = ini.toBytes();
    const IniFile again = IniFile::fromBytes(written);
    FUZZ_CHECK(again.toBytes() == written);

    // Look up and change the first key line's name under other cases.
    const QString text = QString::fromUtf8(bytes);
    const qsizetype eq = text.indexOf(u'=');
    if (eq > 0) {
        const QString key = text.left(eq).section(u'\n', -1).trimmed();
        (void)ini.value(QString(), key.toUpper());
        (void)ini.intValue(QStringLiteral("s"), key.toLower(), 7);
        ini.setValue(QStringLiteral("S"), key, QStringLiteral("v"));
        FUZZ_CHECK(key.isEmpty() || ini.contains(QStringLiteral("s"), key.toUpper()) ||
                   key.toUpper().toCaseFolded() != key.toCaseFolded());
        ini.remove(QStringLiteral("s"), key);
        FUZZ_CHECK(!ini.contains(QStringLiteral("s"), key));
    }
    return 0;
}
