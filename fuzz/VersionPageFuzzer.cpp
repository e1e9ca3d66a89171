// The version page: its bytes as fetched, read as lines, and what they mean
// for the running program; the version comparison must be a consistent order.
#include "fuzz/support/FuzzApplication.h"
#include "shared/web/VersionCheck.h"

using namespace velmora::web;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::ensureCoreApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString page = pageLines(body);
    const VersionCheckOutcome outcome = evaluateVersionPage(page, GetFileVersionText());
    const QStringList fields = terminatedPieces(page, u'|');
    if (outcome.kind == VersionCheckOutcome::Kind::NewVersion) {
        FUZZ_CHECK(!fields.isEmpty());
        FUZZ_CHECK(compareVersions(GetFileVersionText(), fields[0]) < 0);
        FUZZ_CHECK(outcome.question.contains(fields[0]));
    }
    if (!fields.isEmpty()) {
        const QString& offered = fields[0];
        FUZZ_CHECK(compareVersions(offered, offered) == 0);
        const int ab = compareVersions(offered, QStringLiteral("2.0.1.12"));
        FUZZ_CHECK(ab == -compareVersions(QStringLiteral("2.0.1.12"), offered));
        const QString padded = fileVersionText(offered);
        if (!padded.isEmpty()) {
            FUZZ_CHECK(compareVersions(padded, offered) == 0);
        }
    }
    return 0;
}
