/*
 * Builds the full address of a server page. The constructor settles the site root once, while
 * url() looks up the page's own key on every call.
 */
#include "shared/web/ServerAddresses.h"

#include <QUrl>

#include "shared/platform/IniFile.h"
#include "shared/platform/ProgramFolders.h"

namespace velmora::web {

namespace {
constexpr auto kSection = u"server";

QString setting(const QString& program, const QString& key) {
    const platform::IniFile profile = platform::IniFile::cached(platform::userProfilePath(program));
    return profile.value(QString::fromUtf16(kSection), key);
}
}  // namespace

ServerAddresses::ServerAddresses(const QString& program) : m_program(program) {
    m_siteRoot = setting(program, QStringLiteral("site_root"));
    if (m_siteRoot.isEmpty()) {
        m_siteRoot = QString::fromUtf16(kDefaultSiteRoot);
    }
    // Trailing slashes go because url() supplies the slash between root and path.
    while (m_siteRoot.endsWith(u'/')) {
        m_siteRoot.chop(1);
    }
}

QString ServerAddresses::url(const ServerPage& page) const {
    const QString configured = setting(m_program, QString::fromUtf16(page.key));
    // A value with a scheme is used whole; one without, such as "new/v.php", becomes the root, a
    // slash and that value.
    if (!configured.isEmpty() && !QUrl(configured).isRelative()) {
        return configured;
    }
    const QString path = configured.isEmpty() ? QString::fromUtf16(page.path) : configured;
    return m_siteRoot + (path.startsWith(u'/') ? path : u'/' + path);
}

}  // namespace velmora::web
