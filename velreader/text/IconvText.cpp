#include "velreader/text/IconvText.h"

#include <QtEndian>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "velreader/text/ConversionParts.h"
#include "velreader/text/Gb18030Encoder.h"

namespace {

constexpr char kIconvUtf16[] = "UTF-16LE";

// One conversion descriptor from `encoding` to UTF-16LE; each thread opens
// its own, as iconv's descriptors keep state.
class IconvDecoder final {
    Q_DISABLE_COPY_MOVE(IconvDecoder)

public:
    explicit IconvDecoder(const QByteArray& encoding)
        : m_cd(iconv_open(kIconvUtf16, encoding.constData())) {}
    ~IconvDecoder() {
        if (isOpen()) {
            iconv_close(m_cd);
        }
    }
    bool isOpen() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Appends the UTF-16LE text of `bytes` to `out`; false when strict mode
    // stopped at a malformed sequence. A character cut off by the end is one
    // `replacement` in either mode.
    bool decode(QByteArrayView bytes, QByteArray& out, bool lenient, char16_t replacement = '?') {
        const char16_t stand = qToLittleEndian(replacement);
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = static_cast<size_t>(bytes.size());
        // A UTF-16 unit per input byte covers every encoding iconv knows but
        // the rarest; more room is made when one needs it.
        qsizetype used = out.size();
        out.resize(used + 2 * bytes.size() + 64);
        const auto put = [&](const char* what, qsizetype size) {
            if (out.size() - used < size) {
                out.resize(out.size() * 2 + size);
            }
            std::memcpy(out.data() + used, what, static_cast<size_t>(size));
            used += size;
        };
        bool wellFormed = true;
        while (inLeft > 0) {
            char* dst = out.data() + used;
            size_t outLeft = static_cast<size_t>(out.size() - used);
            const size_t result = iconv(m_cd, &in, &inLeft, &dst, &outLeft);
            used = dst - out.data();
            if (result != static_cast<size_t>(-1)) {
                break;
            }
            if (errno == E2BIG) {
                out.resize(out.size() * 2 + 64);
                continue;
            }
            const bool cut = errno == EINVAL;
            if (!cut && !lenient) {
                wellFormed = false;
                break;
            }
            put(reinterpret_cast<const char*>(&stand), sizeof stand);
            if (cut) {
                break;
            }
            ++in;
            --inLeft;
        }
        // A stateful encoding may owe a last character.
        for (;;) {
            char* dst = out.data() + used;
            size_t outLeft = static_cast<size_t>(out.size() - used);
            const size_t result = iconv(m_cd, nullptr, nullptr, &dst, &outLeft);
            used = dst - out.data();
            if (result != static_cast<size_t>(-1) || errno != E2BIG) {
                break;
            }
            out.resize(out.size() * 2 + 64);
        }
        out.truncate(used);
        return wellFormed;
    }

private:
    iconv_t m_cd;
};

// Where the parts start: each after a line feed, which in every encoding
// iconv is given here (ASCII-compatible ones; UTF-16 never comes this way)
// is a character of its own, never part of another. Without a line feed
// further on, the part runs to the end.
std::vector<qsizetype> iconvPartStarts(QByteArrayView bytes, int parts) {
    std::vector<qsizetype> starts{0};
    for (int k = 1; k < parts; ++k) {
        const qsizetype target = std::max(starts.back(), bytes.size() / parts * k);
        const void* lf =
            std::memchr(bytes.data() + target, '\n', static_cast<size_t>(bytes.size() - target));
        if (!lf) {
            break;
        }
        const qsizetype start = static_cast<const char*>(lf) - bytes.data() + 1;
        if (start < bytes.size() && start > starts.back()) {
            starts.push_back(start);
        }
    }
    return starts;
}

struct IconvPart {
    QByteArrayView bytes;
    std::optional<QByteArray> text;  // GB18030; nothing when strict decoding failed
};

void convertIconvPart(IconvPart& part, const QByteArray& encoding, bool lenient) {
    IconvDecoder decoder(encoding);
    QByteArray utf16;
    if (!decoder.isOpen() || !decoder.decode(part.bytes, utf16, lenient)) {
        return;
    }
    part.text = Gb18030Encoder::fromUtf16InParts(utf16, false, 1);  // on this part's thread
}

}  // namespace

bool IconvText::knows(const QByteArray& encoding) {
    return IconvDecoder(encoding).isOpen();
}

std::optional<QByteArray> IconvText::toGb18030(QByteArrayView bytes, const QByteArray& encoding,
                                               bool lenient) {
    return toGb18030InParts(bytes, encoding, lenient, conversionPartsFor(bytes.size()));
}

std::optional<QByteArray> IconvText::toGb18030InParts(QByteArrayView bytes,
                                                      const QByteArray& encoding, bool lenient,
                                                      int parts) {
    const std::vector<qsizetype> starts = iconvPartStarts(bytes, std::max(parts, 1));
    std::vector<IconvPart> pieces(starts.size());
    for (size_t k = 0; k < starts.size(); ++k) {
        const qsizetype end = k + 1 < starts.size() ? starts[k + 1] : bytes.size();
        pieces[k].bytes = bytes.sliced(starts[k], end - starts[k]);
    }
    convertInParts(pieces.size(),
                   [&](size_t k) { convertIconvPart(pieces[k], encoding, lenient); });
    std::vector<QByteArray> texts;
    for (IconvPart& part : pieces) {
        if (!part.text) {
            return std::nullopt;
        }
        texts.push_back(std::move(*part.text));
    }
    return joinParts(texts);
}

QString IconvText::decode(QByteArrayView bytes, const QByteArray& encoding) {
    IconvDecoder decoder(encoding);
    if (!decoder.isOpen()) {
        return {};
    }
    QByteArray utf16;
    decoder.decode(bytes, utf16, true, QChar::ReplacementCharacter);
    QString text(utf16.size() / 2, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(utf16.constData(), text.size(), text.data());
    return text;
}

bool IconvText::isWellFormed(QByteArrayView bytes, const QByteArray& encoding) {
    IconvDecoder decoder(encoding);
    QByteArray utf16;
    return decoder.isOpen() && decoder.decode(bytes, utf16, false);
}
