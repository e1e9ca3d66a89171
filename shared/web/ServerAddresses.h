#pragma once

#include <QString>

namespace velmora::web {

// A page of the maker's web server: its settings key and its default path.
struct ServerPage {
    const char16_t* key;
    const char16_t* path;
};

namespace pages {
// alarmdesk
inline constexpr ServerPage kClockHome{u"home_page", u"/ad/clock/firstpage.php"};
inline constexpr ServerPage kClockAlert{u"alert_page", u"/ad/clock/clockwarm.php"};
inline constexpr ServerPage kClockChime{u"chime_page", u"/ad/clock/zdwarm.php"};
inline constexpr ServerPage kClockSearch{u"search_page", u"/ad/clock/serchpage.php"};
inline constexpr ServerPage kClockMessage{u"message_page", u"/ad/clock/message.php"};
inline constexpr ServerPage kClockVersion{u"version_page", u"/ad/clock/version.php"};
// velReader
inline constexpr ServerPage kReaderFirst{u"first_page", u"/ad/reader/firstpage.php"};
inline constexpr ServerPage kReaderVersion{u"version_page", u"/ad/reader/version.php"};
}  // namespace pages

// Addresses on the maker's web server, read from section [server] of the
// program's per-user settings file. The site root (key `site_root`) defaults to
// a reserved name that never resolves, so nothing is fetched from a real host
// until a deployment configures one. A page key may hold a full address of its
// own; otherwise the page is the site root followed by its path.
class ServerAddresses final {
public:
    static constexpr auto kDefaultSiteRoot = u"http://www.velmora.example";

    // `program`: the program's folder name (velmora::platform::kAlarmProgram...).
    explicit ServerAddresses(const QString& program);

    const QString& siteRoot() const { return m_siteRoot; }
    QString url(const ServerPage& page) const;

private:
    QString m_program;
    QString m_siteRoot;
};

}  // namespace velmora::web
