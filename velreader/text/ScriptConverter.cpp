#include "velreader/text/ScriptConverter.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <opencc.h>

#include "shared/platform/LoadedLibrary.h"

namespace {

// OpenCC is opened with the first book shown converted: most readers never
// ask for it, and it brings its dictionaries' libraries along.
struct OpenccLibrary {
    decltype(&opencc_open) open = nullptr;
    decltype(&opencc_close) close = nullptr;
    decltype(&opencc_convert_utf8) convertUtf8 = nullptr;
    decltype(&opencc_convert_utf8_free) free = nullptr;

    // Null when the library is missing.
    static const OpenccLibrary* get() {
        // Never destroyed: converters and connections kept to the end of
        // the process still close through it.
        static const OpenccLibrary* library = new OpenccLibrary;
        return library->m_bLoaded ? library : nullptr;
    }

private:
    OpenccLibrary() {
        static const velmora::platform::LoadedLibrary opencc("libopencc.so.1.1");
        m_bLoaded = opencc.resolve("opencc_open", open) && opencc.resolve("opencc_close", close) &&
                    opencc.resolve("opencc_convert_utf8", convertUtf8) &&
                    opencc.resolve("opencc_convert_utf8_free", free);
    }
    bool m_bLoaded = false;
};

// Where Debian's libopencc-data puts the configurations and dictionaries.
const QString kDataDir = QStringLiteral("/usr/share/opencc");

struct Known {
    const char16_t* config;
    const char16_t* name;
    const char16_t* reverse;
};

constexpr Known kKnown[] = {
    {u"t2s.json", u"简体中文", u"s2t.json"},
    {u"s2t.json", u"繁體中文", u"t2s.json"},
    {u"s2tw.json", u"繁體中文（台灣）", u"tw2s.json"},
    {u"s2twp.json", u"繁體中文（台灣，含慣用詞）", u"tw2sp.json"},
    {u"s2hk.json", u"繁體中文（香港）", u"hk2s.json"},
};

QString configPath(const QString& config) {
    return QDir(kDataDir).filePath(config);
}

}  // namespace

std::vector<ScriptConverter::Target> ScriptConverter::targets() {
    std::vector<Target> found;
    for (const Known& known : kKnown) {
        const QString config = QString::fromUtf16(known.config);
        if (QFile::exists(configPath(config))) {
            found.push_back({config, QString::fromUtf16(known.name)});
        }
    }
    return found;
}

QString ScriptConverter::reverseOf(const QString& config) {
    for (const Known& known : kKnown) {
        if (config == QString::fromUtf16(known.config)) {
            return QString::fromUtf16(known.reverse);
        }
    }
    return {};
}

std::shared_ptr<ScriptConverter> ScriptConverter::open(const QString& config) {
    // Only the known configurations, so a stored name never opens a file
    // elsewhere.
    if (reverseOf(config).isEmpty() &&
        std::none_of(std::begin(kKnown), std::end(kKnown),
                     [&](const Known& k) { return config == QString::fromUtf16(k.reverse); })) {
        return nullptr;
    }
    // Kept for the run once opened: reading the dictionaries again at every
    // open of a book would cost more than their memory.
    static QHash<QString, std::shared_ptr<ScriptConverter>> opened;
    if (std::shared_ptr<ScriptConverter> kept = opened.value(config)) {
        return kept;
    }
    const OpenccLibrary* opencc = OpenccLibrary::get();
    if (!opencc || !QFile::exists(configPath(config))) {
        return nullptr;
    }
    opencc_t handle = nullptr;
    try {
        handle = opencc->open(QFile::encodeName(configPath(config)).constData());
    } catch (...) {
        // A damaged dictionary: OpenCC's C interface may let its exception through.
        handle = reinterpret_cast<opencc_t>(-1);
    }
    if (handle == reinterpret_cast<opencc_t>(-1) || handle == nullptr) {
        return nullptr;
    }
    std::shared_ptr<ScriptConverter> converter(new ScriptConverter(config, handle));
    opened.insert(config, converter);
    return converter;
}

ScriptConverter::ScriptConverter(QString config, void* handle)
    : m_config(std::move(config)), m_handle(handle) {}

ScriptConverter::~ScriptConverter() {
    OpenccLibrary::get()->close(m_handle);
}

QString ScriptConverter::convertFreely(const QString& text) const {
    if (text.isEmpty()) {
        return text;
    }
    const QByteArray utf8 = text.toUtf8();
    char* converted = nullptr;
    try {
        converted = OpenccLibrary::get()->convertUtf8(m_handle, utf8.constData(),
                                                      static_cast<size_t>(utf8.size()));
    } catch (...) {
        converted = nullptr;
    }
    if (!converted) {
        return text;
    }
    QString result = QString::fromUtf8(converted);
    OpenccLibrary::get()->free(converted);
    return result;
}

QString ScriptConverter::convertLine(const QString& line) const {
    QString whole = convertFreely(line);
    if (whole.size() == line.size()) {
        return whole;
    }
    // A phrase changed its length: character by character, each keeping its
    // own length.
    QString result;
    result.reserve(line.size());
    for (qsizetype k = 0; k < line.size();) {
        const qsizetype width = line[k].isHighSurrogate() && k + 1 < line.size() ? 2 : 1;
        const QString one = line.mid(k, width);
        const QString converted = convertFreely(one);
        result += converted.size() == width ? converted : one;
        k += width;
    }
    return result;
}

QString ScriptConverter::convert(const QString& text) const {
    QString whole = convertFreely(text);
    if (whole.size() == text.size() && whole.count(u'\n') == text.count(u'\n')) {
        // Same length overall; make sure every line kept its own.
        bool same = true;
        for (qsizetype k = 0; k < text.size() && same; ++k) {
            same = (text[k] == u'\n') == (whole[k] == u'\n');
        }
        if (same) {
            return whole;
        }
    }
    QString result;
    result.reserve(text.size());
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0) {
            end = text.size();
        }
        result += convertLine(text.mid(start, end - start));
        if (end < text.size()) {
            result += u'\n';
        }
        start = end + 1;
    }
    return result;
}
