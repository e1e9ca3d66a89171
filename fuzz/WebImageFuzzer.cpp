// A web panel's pictures: any bytes a server sends are decoded within the
// panel's size limits, or refused.
#include <QImage>

#include "fuzz/support/FuzzApplication.h"
#include "shared/web/WebImages.h"

using velmora::web::WebImages;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::ensureGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QImage picture = WebImages::decode(bytes);
    if (!picture.isNull()) {
        FUZZ_CHECK(picture.width() <= WebImages::kMaxImageSide);
        FUZZ_CHECK(picture.height() <= WebImages::kMaxImageSide);
    }
    return 0;
}
