// A web panel's page: the bytes a server sends, decoded as the panel decodes
// them, checked for the "load_ok" element and laid out as rich text.
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

#include "fuzz/support/FuzzApplication.h"
#include "shared/web/NetworkAccess.h"
#include "shared/web/WebPanel.h"

using namespace velmora::web;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::ensureGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString html = decodeServerText(bytes);
    const bool loadOk = WebPanel::hasLoadOkElement(html);
    FUZZ_CHECK(!loadOk || html.contains(QStringLiteral("load_ok"), Qt::CaseInsensitive));
    QTextDocument document;
    document.setTextWidth(300);
    document.setHtml(html);
    (void)document.documentLayout()->documentSize();
    return 0;
}
