/*
 * Builds the web addresses the program opens, from the alarm program's server settings and a
 * default path for two of them.
 */
#include "alarmdesk/ui/main/AlarmLinks.h"

#include "shared/platform/ProgramFolders.h"
#include "shared/web/ServerAddresses.h"

namespace alarmlinks {

namespace {
constexpr velmora::web::ServerPage kWebNavigation{u"webnav", u"/daohang/"};
constexpr velmora::web::ServerPage kChatGroup{u"chat_group", u"/ad/clock/qun.php"};

velmora::web::ServerAddresses server() {
    return velmora::web::ServerAddresses(QString::fromLatin1(velmora::platform::kAlarmProgram));
}
}  // namespace

QString homePage() {
    // Made from the site root alone, without a page entry.
    return server().siteRoot() + u'/';
}

QString webNavigation() {
    return server().url(kWebNavigation);
}

QString chatGroup() {
    return server().url(kChatGroup);
}

}  // namespace alarmlinks
