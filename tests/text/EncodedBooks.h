#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <iconv.h>

#include <stdexcept>
#include <string>

namespace velmora::test {

// Short Chinese books of three chapters (two for the Hong Kong one), as a
// reader's TXT files hold them: a leading line break, CR LF line ends.
inline QString simplifiedBook() {
    return QStringLiteral(
        "\r\n第一章 雨夜归人\r\n"
        "　　那一年的冬天来得特别早，城外的河面上已经结了薄薄的一层冰。\r\n"
        "　　他推开客栈的木门，风雪跟着他一起挤了进来。掌柜抬起头，看了他一眼，又低下头去拨弄算盘。"
        "\r\n"
        "第二章 旧友重逢\r\n"
        "　　“你终于回来了。”坐在角落里的老人说道，声音沙哑，却带着几分笑意。\r\n"
        "　　他点了点头，把剑放在桌上，要了一壶热酒。\r\n"
        "第三章 山中来信\r\n"
        "　　信是三天前送到的，纸上只有寥寥数语，字迹却十分熟悉。\r\n");
}

inline QString traditionalBook() {
    return QStringLiteral(
        "\r\n第一章 雨夜歸人\r\n"
        "　　那一年的冬天來得特別早，城外的河面上已經結了薄薄的一層冰。\r\n"
        "　　他推開客棧的木門，風雪跟著他一起擠了進來。掌櫃抬起頭，看了他一眼，又低下頭去撥弄算盤。"
        "\r\n"
        "第二章 舊友重逢\r\n"
        "　　「你終於回來了。」坐在角落裡的老人說道，聲音沙啞，卻帶著幾分笑意。\r\n"
        "　　他點了點頭，把劍放在桌上，要了一壺熱酒。\r\n"
        "第三章 山中來信\r\n"
        "　　信是三天前送到的，紙上只有寥寥數語，字跡卻十分熟悉。\r\n");
}

// Cantonese, with characters only Big5-HKSCS has (哋 喺 咗 嘢 啲 嗰).
inline QString hongKongBook() {
    return QStringLiteral(
        "\r\n第一章 茶餐廳\r\n"
        "　　佢哋喺茶餐廳度坐咗成個鐘，冇人講嘢。\r\n"
        "　　「你食咗飯未呀？」阿媽問。「食咗喇。」佢話。\r\n"
        "第二章 落雨\r\n"
        "　　出面落緊大雨，啲人行得好快，個個都冇帶遮。\r\n"
        "　　佢諗起細個嗰陣，成日喺呢條街度玩，嗰時啲舖頭仲未拆。\r\n");
}

// The bytes of `text` in `encoding`, made by glibc's iconv as `iconv -t`
// makes a reader's file.
// The chapter titles of each book.
inline QStringList simplifiedTitles() {
    return {QStringLiteral("第一章 雨夜归人"), QStringLiteral("第二章 旧友重逢"),
            QStringLiteral("第三章 山中来信")};
}
inline QStringList traditionalTitles() {
    return {QStringLiteral("第一章 雨夜歸人"), QStringLiteral("第二章 舊友重逢"),
            QStringLiteral("第三章 山中來信")};
}
inline QStringList hongKongTitles() {
    return {QStringLiteral("第一章 茶餐廳"), QStringLiteral("第二章 落雨")};
}

inline QByteArray encodedWithIconv(const QString& text, const char* encoding) {
    const QByteArray utf8 = text.toUtf8();
    iconv_t cd = iconv_open(encoding, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error(std::string("iconv knows no ") + encoding);
    }
    QByteArray out(4 * utf8.size() + 16, '\0');
    char* in = const_cast<char*>(utf8.constData());
    size_t inLeft = static_cast<size_t>(utf8.size());
    char* dst = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    const size_t result = iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    if (result == static_cast<size_t>(-1)) {
        throw std::runtime_error(std::string("the text has no ") + encoding + " form");
    }
    out.truncate(dst - out.data());
    return out;
}

}  // namespace velmora::test
